import { describe, expect, it } from 'vitest';
import { TypewriterEngine } from './engine';
import {
  DEFAULT_MACHINE_SETTINGS,
  MACHINE_SETTINGS_KEY,
  applyMachineSettings,
  loadMachineSettings,
  normalizePrintMode,
  ribbonSelectable,
  saveMachineSettings,
  type MachineSettings,
} from './settings';
import { isCyrillic, typefaceFont } from './typefaces';

/** Web Storage held in memory, as a browser profile would hold it. */
class MemoryStorage implements Storage {
  readonly #items = new Map<string, string>();
  failWrites = false;
  get length(): number {
    return this.#items.size;
  }
  clear(): void {
    this.#items.clear();
  }
  getItem(key: string): string | null {
    return this.#items.get(key) ?? null;
  }
  key(index: number): string | null {
    return [...this.#items.keys()][index] ?? null;
  }
  removeItem(key: string): void {
    this.#items.delete(key);
  }
  setItem(key: string, value: string): void {
    if (this.failWrites) throw new DOMException('quota', 'QuotaExceededError');
    this.#items.set(key, String(value));
  }
}

function storing(text: string | null): MemoryStorage {
  const storage = new MemoryStorage();
  if (text !== null) storage.setItem(MACHINE_SETTINGS_KEY, text);
  return storage;
}

const defaults: MachineSettings = {
  volume: 0.62,
  seed: 1947,
  leftMargin: 10,
  rightMargin: 75,
  typeface: 'courier-times',
  machineZoom: 1,
  printMode: 'hard',
};

describe('loadMachineSettings', () => {
  it.each<[string, string | null, Partial<MachineSettings>]>([
    ['nothing stored', null, {}],
    ['text that is not JSON', '{volume: 0.3', {}],
    ['JSON that is not a record', '[1, 2]', {}],
    ['JSON null', 'null', {}],
    ['only an unknown typeface', '{"typeface":"courier"}', {}],
    ['another offered typeface', '{"typeface":"pt-mono"}', { typeface: 'pt-mono' }],
    ['zoom too large', '{"machineZoom":3}', { machineZoom: 1.42 }],
    ['zoom too small', '{"machineZoom":0.5}', { machineZoom: 0.78 }],
    ['zoom as text of a number', '{"machineZoom":"1.2"}', { machineZoom: 1.2 }],
    ['zoom that is not a number', '{"machineZoom":"big"}', { machineZoom: 1 }],
    ['zoom null', '{"machineZoom":null}', { machineZoom: 1 }],
    ['zoom as empty text', '{"machineZoom":""}', { machineZoom: 1 }],
    ['live mode', '{"printMode":"live"}', { printMode: 'live' }],
    ['mode in capitals', '{"printMode":"LIVE"}', { printMode: 'hard' }],
    ['values kept without range checks', '{"volume":0,"seed":-5,"leftMargin":0,"rightMargin":99}', { volume: 0, seed: -5, leftMargin: 0, rightMargin: 99 }],
    ['numbers stored as text', '{"seed":"12","leftMargin":"10","volume":null}', {}],
  ])('%s', (_name, stored, changes) => {
    expect(loadMachineSettings(defaults, storing(stored))).toEqual({ ...defaults, ...changes });
  });

  it('gives the defaults when storage is missing or refuses to be read', () => {
    const refusing = { getItem: () => { throw new DOMException('denied', 'SecurityError'); }, setItem: () => {} };
    expect(loadMachineSettings(defaults, null)).toEqual(defaults);
    expect(loadMachineSettings(defaults, refusing)).toEqual(defaults);
  });

  it('hands out a record of its own, never the defaults object', () => {
    const loaded = loadMachineSettings(DEFAULT_MACHINE_SETTINGS, storing(null));
    loaded.volume = 0.1;
    expect(DEFAULT_MACHINE_SETTINGS.volume).toBe(0.62);
  });

  it('the shared defaults are the documented ones', () => {
    expect(DEFAULT_MACHINE_SETTINGS).toEqual(defaults);
  });
});

describe('saveMachineSettings', () => {
  it('writes the whole record and carries keys it does not know', () => {
    const storage = storing('{"volume":0.3,"futureKnob":{"depth":3},"typeface":"anonymous-pro"}');
    const settings = loadMachineSettings(defaults, storage);
    settings.seed = 7;
    expect(saveMachineSettings(settings, storage)).toBe(true);
    expect(JSON.parse(storage.getItem(MACHINE_SETTINGS_KEY)!)).toEqual({
      ...defaults,
      volume: 0.3,
      seed: 7,
      typeface: 'anonymous-pro',
      futureKnob: { depth: 3 },
    });
  });

  it('a failing write keeps the previous record and does not throw', () => {
    const storage = storing('{"volume":0.3}');
    storage.failWrites = true;
    expect(saveMachineSettings({ ...defaults, volume: 0.9 }, storage)).toBe(false);
    expect(loadMachineSettings(defaults, storage).volume).toBe(0.3);
  });
});

describe('applying to the engine', () => {
  it('copies seed, margins and mode and nothing else', () => {
    const engine = new TypewriterEngine();
    engine.ribbonColor = 'red';
    engine.lineSpacing = 2;
    const before = engine.snapshot();
    applyMachineSettings(engine, { ...defaults, seed: 3, leftMargin: 5, rightMargin: 70, printMode: 'live', volume: 0 });
    expect([engine.machineSeed, engine.leftMargin, engine.rightMargin, engine.printMode]).toEqual([3, 5, 70, 'live']);
    expect({ ...engine.snapshot(), machineSeed: 1947, leftMargin: 10, rightMargin: 75 }).toEqual(before);
  });

  it('sets margins on whole columns: a margin typed between two columns would put every character where no line reads it', () => {
    const engine = new TypewriterEngine();
    applyMachineSettings(engine, { ...defaults, leftMargin: 10.5, rightMargin: 74.6 });
    engine.carriageReturn();
    engine.strike('a', 0);
    expect([engine.leftMargin, engine.rightMargin]).toEqual([11, 75]);
    expect(engine.sheet.entries().map((cell) => cell.col)).toEqual([11]);
  });

  it.each([
    ['hard', 'black', true],
    ['hard', 'red', true],
    ['hard', 'correction', true],
    ['live', 'black', true],
    ['live', 'red', true],
    ['live', 'correction', false],
    ['hard', 'blue', false],
    ['live', '', false],
  ] as const)('%s mode: the %s ribbon selectable = %s', (mode, color, selectable) => {
    const engine = new TypewriterEngine();
    engine.printMode = mode;
    expect(ribbonSelectable(engine, color)).toBe(selectable);
  });

  it.each([
    ['live', 'live'],
    ['hard', 'hard'],
    ['Live', 'hard'],
    [undefined, 'hard'],
    [1, 'hard'],
  ])('print mode %s reads as %s', (value, mode) => {
    expect(normalizePrintMode(value)).toBe(mode);
  });
});

describe('typefaces', () => {
  it.each([
    ['courier-times', 'Ж', '20px "Times New Roman", "Tinos", Times, serif'],
    ['courier-times', 'ԯ', '20px "Times New Roman", "Tinos", Times, serif'],
    ['courier-times', 'Ա', '20px "Courier Prime", Courier, monospace'],
    ['courier-times', 'a', '20px "Courier Prime", Courier, monospace'],
    ['courier-prime', 'Ж', '20px "Courier Prime", monospace'],
    ['anonymous-pro', 'a', '20px "Anonymous Pro", monospace'],
    ['pt-mono', 'Ж', '20px "PT Mono", monospace'],
  ])('%s draws %s in %s', (typeface, char, font) => {
    expect(typefaceFont(typeface, char)).toBe(font);
  });

  it.each([
    ['Ѐ', true],
    ['ӿ', true],
    ['Ԁ', true],
    ['ԯ', true],
    ['Ѐ'.normalize('NFD'), false],
    ['Ա', false],
    ['ЖЖ', false],
    ['', false],
    ['Ͽ', false],
  ])('isCyrillic(%j) = %s', (text, expected) => {
    expect(isCyrillic(text)).toBe(expected);
  });
});
