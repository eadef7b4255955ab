import { describe, expect, it } from 'vitest';
import { TypewriterEngine, type EngineEvent } from '../../core';
import type { MachineView } from '../../machine';
import { countWords, createDispatch, type DispatchTargets } from './dispatch';

describe('countWords', () => {
  it.each([
    { text: '', words: 0 },
    { text: '   \n\t ', words: 0 },
    { text: 'two words', words: 2 },
    { text: '  leading and trailing  ', words: 3 },
    { text: 'rows\n\n\nof a sheet', words: 4 },
    { text: 'no\u00a0break\u3000ideographic\u2028line', words: 4 },
    { text: 'zero\u200bwidth joins', words: 2 },
    { text: 'pun—ctuation, counts… as one', words: 4 },
  ])('counts $words in $text', ({ text, words }) => {
    expect(countWords(text)).toBe(words);
  });
});

describe('one batch of engine events', () => {
  // the real engine; the view and the sound reduced to a record of what the dispatch asks of them
  function rig() {
    const engine = new TypewriterEngine();
    engine.setPageRows(40);
    engine.insertPaper();
    const asked: string[] = [];
    const frames: (() => void)[] = [];
    const counted: number[] = [];
    let dirty = 0;
    let ejects = 0;
    const record = (name: string) => () => void asked.push(name);
    const view = {
      addStrike: (_row: number, _col: number, strike: { char: string }) => asked.push(`ink ${strike.char}`),
      applyTransform: (_engine: unknown, animate = false, lineMove = false) => asked.push(lineMove ? 'line move' : animate ? 'step' : 'place'),
      carriageReturn: async () => void asked.push('return'),
      rebuild: record('redraw'),
      endMarkToggle: record('end mark'),
      layoutChrome: record('chrome'),
      setBellLit: (lit: boolean) => asked.push(lit ? 'bell lit' : 'bell dark'),
    };
    const sound = new Proxy({}, { get: (_target, name: string) => () => asked.push(`sound ${name}`) });
    const machine = createDispatch({
      engine,
      view: view as unknown as MachineView,
      sound: sound as DispatchTargets['sound'],
      hidePanels: () => undefined,
      setWordCount: (words) => counted.push(words),
      isTypewriterShown: () => true,
      autoEject: () => void ejects++,
      markDirty: () => void dirty++,
      requestFrame: (callback) => void frames.push(callback),
    });
    return {
      engine,
      asked,
      counted,
      dispatch: machine.dispatch,
      redraw: machine.redraw,
      frame: () => frames.splice(0).forEach((callback) => callback()),
      framesWaiting: () => frames.length,
      dirty: () => dirty,
      ejects: () => ejects,
    };
  }

  it('inks every key at once and moves the carriage, counts the words and marks the save due once for the next frame', () => {
    const r = rig();
    for (const press of [() => r.engine.strike('a'), () => r.engine.strike('b'), () => r.engine.space(), () => r.engine.strike('c')]) r.dispatch(press() as EngineEvent[]);
    expect(r.asked.filter((step) => step.startsWith('ink'))).toEqual(['ink a', 'ink b', 'ink c']);
    expect(r.asked.some((step) => step === 'step' || step === 'chrome')).toBe(false);
    expect(r.framesWaiting()).toBe(1);
    expect(r.dirty()).toBe(4);
    r.frame();
    expect(r.asked.filter((step) => !step.startsWith('ink') && !step.startsWith('sound'))).toEqual(['step', 'end mark', 'chrome']);
    expect(r.counted).toEqual([2]);
  });

  it('starts only the newest motion asked for before the frame', () => {
    const r = rig();
    r.dispatch(r.engine.strike('a') as EngineEvent[]);
    r.dispatch(r.engine.carriageReturn() as EngineEvent[]);
    r.dispatch(r.engine.platen(1) as EngineEvent[]);
    r.frame();
    expect(r.asked.filter((step) => ['step', 'line move', 'return'].includes(step))).toEqual(['line move']);
  });

  it('drops a motion not yet started when the sheet is drawn again', () => {
    const r = rig();
    r.dispatch(r.engine.strike('a') as EngineEvent[]);
    r.redraw();
    r.frame();
    expect(r.asked.filter((step) => ['step', 'redraw'].includes(step))).toEqual(['redraw']);
  });

  it('asks for the automatic eject after every batch that feeds the paper forward, and after no other', () => {
    const r = rig();
    const asks = [() => r.engine.carriageReturn(), () => r.engine.platen(-1), () => r.engine.strike('a'), () => r.engine.platen(1)].map((press) => {
      r.dispatch(press() as EngineEvent[]);
      return r.ejects();
    });
    expect(asks).toEqual([1, 1, 1, 2]);
  });
});
