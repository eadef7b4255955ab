// The writer's machine preferences, kept in the browser's local storage so that they
// belong to this machine and user rather than to a book.
import type { PrintMode, RibbonColor, TypewriterEngine } from './engine';
import { isTypefaceKey, type TypefaceKey } from './typefaces';

export const MACHINE_SETTINGS_KEY = 'clattern.settings.v1';

export interface MachineSettings {
  volume: number;
  seed: number;
  leftMargin: number;
  rightMargin: number;
  typeface: TypefaceKey;
  machineZoom: number;
  printMode: PrintMode;
  /** Keys written by other versions travel along unchanged. */
  [unknownKey: string]: unknown;
}

export const DEFAULT_MACHINE_SETTINGS: Readonly<MachineSettings> = Object.freeze({
  volume: 0.62,
  seed: 1947,
  leftMargin: 10,
  rightMargin: 75,
  typeface: 'courier-times',
  machineZoom: 1,
  printMode: 'hard',
});

export const MIN_MACHINE_ZOOM = 0.78;
export const MAX_MACHINE_ZOOM = 1.42;

/** The parts of the Web Storage interface the settings use. */
export type SettingsStorage = Pick<Storage, 'getItem' | 'setItem'>;

export function normalizePrintMode(value: unknown): PrintMode {
  return value === 'live' ? 'live' : 'hard';
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A number, or the text of one; anything else (null, empty text, objects) is no number. */
function readNumber(value: unknown): number {
  if (typeof value === 'number') return value;
  if (typeof value === 'string' && value.trim() !== '') return Number(value);
  return Number.NaN;
}

const NUMERIC_KEYS = ['volume', 'seed', 'leftMargin', 'rightMargin'] as const;

/** Reads the stored record laid over the defaults; never fails. */
export function loadMachineSettings(defaults: Readonly<MachineSettings>, storage: SettingsStorage | null | undefined): MachineSettings {
  try {
    const stored = storage?.getItem(MACHINE_SETTINGS_KEY);
    if (stored === null || stored === undefined) return { ...defaults };
    const parsed: unknown = JSON.parse(stored);
    if (!isPlainObject(parsed)) return { ...defaults };
    const settings: MachineSettings = { ...defaults, ...parsed } as MachineSettings;
    // The engine and the mixer compute with these; text or null in them would corrupt
    // carriage positions (string arithmetic) or stop the audio, so only numbers are taken.
    for (const key of NUMERIC_KEYS) {
      if (typeof settings[key] !== 'number' || !Number.isFinite(settings[key])) settings[key] = defaults[key];
    }
    if (!isTypefaceKey(settings.typeface)) settings.typeface = isTypefaceKey(defaults.typeface) ? defaults.typeface : 'courier-times';
    const zoom = readNumber(settings.machineZoom);
    settings.machineZoom = Number.isFinite(zoom) ? Math.min(MAX_MACHINE_ZOOM, Math.max(MIN_MACHINE_ZOOM, zoom)) : 1;
    settings.printMode = normalizePrintMode(settings.printMode);
    return settings;
  } catch {
    return { ...defaults };
  }
}

/** Writes the whole record; a failing write leaves the previous one in place and is not reported. */
export function saveMachineSettings(settings: MachineSettings, storage: SettingsStorage | null | undefined): boolean {
  try {
    if (!storage) return false;
    storage.setItem(MACHINE_SETTINGS_KEY, JSON.stringify(settings));
    return true;
  } catch {
    return false;
  }
}

/** The page's local storage, or null where the platform refuses it. */
export function browserLocalStorage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function applyMachineSettings(engine: TypewriterEngine, settings: MachineSettings): void {
  engine.machineSeed = settings.seed;
  // Columns are whole: a margin typed as 10.5 would strike every line between two
  // columns, where the sheet's text never reads it.
  engine.leftMargin = Math.round(settings.leftMargin);
  engine.rightMargin = Math.round(settings.rightMargin);
  engine.printMode = normalizePrintMode(settings.printMode);
}

/** In live mode the correction ribbon cannot be chosen: live mode corrects by deleting. */
export function ribbonSelectable(engine: Pick<TypewriterEngine, 'printMode'>, color: string): color is RibbonColor {
  if (color === 'correction') return engine.printMode !== 'live';
  return color === 'black' || color === 'red';
}
