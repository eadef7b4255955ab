import { describe, expect, it } from 'vitest';
import { TypewriterEngine, type EngineEvent, type PrintMode, type Strike } from '../../core';
import { chromeStateFor, type MachineView } from '../../machine';
import { countWords, createDispatch, type DispatchTargets, type KeyOrigin } from './dispatch';
import { machineKeyHandlers, type KeyBindingTargets } from './key-binding';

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

// ---- a burst against the same keys typed slowly ----

type Key = { key: string; time: number };

/** The keys of a writer's page: the bell, the right margin and its release, backspaces, returns past the bottom and the next sheet. */
function hardModeKeys(): string[] {
  return [...'Dear Sir,', 'Enter', ...'m'.repeat(70), 'Backspace', 'Backspace', 'x', 'Tab', ...'abcdefghi', 'Enter', ...'no more', 'Enter', 'Enter', 'Enter', 'Enter', ...'next sheet'];
}

/** Live mode's editing keys too: insertion that shifts the line, Delete, the caret and the platen. */
function liveModeKeys(): string[] {
  return [...'abcdef', 'ArrowLeft', 'ArrowLeft', 'ArrowLeft', ...'XY', 'Delete', 'Backspace', 'ArrowUp', ...'up', 'ArrowDown', 'ArrowDown', ...'down', 'Enter', ...'m'.repeat(68)];
}

/** A writer's rhythm: quick runs, pauses between words. */
function timed(keys: string[]): Key[] {
  const gaps = [35, 90, 12, 160, 600, 48];
  let time = 1000;
  return keys.map((key, i) => ({ key, time: (time += gaps[i % gaps.length]!) }));
}

/** The machine behind the real dispatch and key map, with a view and sound that only take notes. */
function machine(mode: PrintMode) {
  const engine = new TypewriterEngine();
  engine.printMode = mode;
  engine.setPageRows(12);
  let now = 0;
  let frames: (() => void)[] = [];
  let timers: { at: number; run: () => void }[] = [];
  const engineEvents: EngineEvent[] = [];
  const ejected: unknown[] = [];
  const sounds: string[] = [];
  let drawn: string[] = [];
  const glyph = (row: number, col: number, strike: Strike) => `${strike.char}@${row},${col}:${strike.weight}`;
  const view = {
    addStrike: (row: number, col: number, strike: Strike) => drawn.push(glyph(row, col, strike)),
    rebuild: (shown: TypewriterEngine) => {
      drawn = shown.hasPaper ? shown.sheet.entries().flatMap((cell) => cell.strikes.map((s) => glyph(cell.row, cell.col, s))) : [];
    },
    applyTransform: () => undefined,
    carriageReturn: async () => undefined,
    endMarkToggle: () => undefined,
    layoutChrome: () => undefined,
  };
  const sound = new Proxy({}, { get: (_, name) => () => sounds.push(String(name)) }) as DispatchTargets['sound'] & KeyBindingTargets['sound'];
  const d = createDispatch({
    engine,
    view: view as unknown as DispatchTargets['view'],
    sound,
    hidePanels: () => undefined,
    setWordCount: () => undefined,
    isTypewriterShown: () => true,
    // as the session does: the sheet out and filed, a fresh one in at once
    autoEject: () => {
      if (!engine.hasPaper || !engine.pastBottom()) return;
      const out = engine.ejectPaper()!;
      ejected.push(out.sheet.toJSON());
      dispatch(out.events);
      dispatch(engine.insertPaper());
    },
    markDirty: () => undefined,
    requestFrame: (callback) => frames.push(callback),
    setTimer: (callback, ms) => timers.push({ at: now + ms, run: callback }),
    now: () => now,
  });
  const dispatch = (events: readonly EngineEvent[], key?: KeyOrigin): void => {
    engineEvents.push(...events);
    d.dispatch(events, key);
  };
  const handlers = machineKeyHandlers({ engine, sound, dispatch, isTypewriterShown: () => true });
  const press = ({ key, time }: Key): void => {
    now = Math.max(now, time);
    const event = { key, timeStamp: time } as KeyboardEvent;
    if (key === 'Enter') handlers.onEnter(event);
    else if (key === 'Backspace') handlers.onBackspace(event);
    else if (key === 'Delete') handlers.onDelete!(event);
    else if (key === 'Tab') handlers.onMarginRelease!(event);
    else if (key.startsWith('Arrow')) handlers[`on${key}` as 'onArrowLeft']!(event);
    else handlers.onPrintable(key, event);
  };
  /** Lets the page run: the timers that came due, then the frames asked for, until nothing is waiting. */
  const settle = (): void => {
    while (frames.length > 0 || timers.length > 0) {
      now = Math.max(now, ...timers.map((t) => t.at));
      const due = timers;
      timers = [];
      for (const timer of due) timer.run();
      const running = frames;
      frames = [];
      for (const frame of running) frame();
    }
  };
  return { engine, press, settle, engineEvents, ejected, sounds, drawn: () => drawn };
}

describe('a burst of keys', () => {
  it.each<{ mode: PrintMode; keys: string[] }>([
    { mode: 'hard', keys: hardModeKeys() },
    { mode: 'live', keys: liveModeKeys() },
  ])('in $mode mode leaves the same sheet, events and record as the same keys typed slowly', ({ mode, keys }) => {
    const typed = timed(keys);
    const slowly = machine(mode);
    for (const key of typed) {
      slowly.press(key);
      slowly.settle();
    }
    // the same keys, held up on their way and handled one after another before any frame
    const burst = machine(mode);
    for (const key of typed) burst.press(key);
    // a save now reads the engine: it already holds every key, before the picture has caught up
    expect(burst.engine.snapshot()).toEqual(slowly.engine.snapshot());
    burst.settle();

    expect(burst.engineEvents).toEqual(slowly.engineEvents);
    expect(burst.ejected).toEqual(slowly.ejected);
    expect(burst.engine.snapshot()).toEqual(slowly.engine.snapshot());
    expect(chromeStateFor(burst.engine)).toEqual(chromeStateFor(slowly.engine));
    expect(burst.drawn().sort()).toEqual(slowly.drawn().sort());
    const onSheet = burst.engine.sheet.entries().flatMap((cell) => cell.strikes.map((s) => `${s.char}@${cell.row},${cell.col}:${s.weight}`));
    expect(burst.drawn().sort()).toEqual(onSheet.sort());
    // the burst is heard as fewer noises, but every kind of them is heard: the bell too
    expect(new Set(burst.sounds)).toEqual(new Set(slowly.sounds));
    expect(burst.sounds.length).toBeLessThan(slowly.sounds.length);
  });

  it('rings the bell and stops at the margin as typed slowly', () => {
    const typed = timed([...'m'.repeat(70)]);
    const burst = machine('hard');
    for (const key of typed) burst.press(key);
    burst.settle();
    const kinds = burst.engineEvents.map((e) => e.type);
    expect(kinds.filter((k) => k === 'bell')).toHaveLength(1);
    expect(kinds.indexOf('bell')).toBe(kinds.lastIndexOf('escaped', kinds.indexOf('bell')) + 1);
    expect(kinds.filter((k) => k === 'locked')).toHaveLength(70 - 65);
    expect(chromeStateFor(burst.engine)).toMatchObject({ callout: 'stop', rightStopStruck: true, holderStruck: true });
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
      // batches without a key's time stamp are never held back for others
      setTimer: () => {
        throw new Error('no key to gather');
      },
      now: () => 0,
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

  it('marks the save due at once, and inks every key, moves the carriage and counts the words once with the next frame', () => {
    const r = rig();
    for (const press of [() => r.engine.strike('a'), () => r.engine.strike('b'), () => r.engine.space(), () => r.engine.strike('c')]) r.dispatch(press() as EngineEvent[]);
    expect(r.asked).toEqual([]);
    expect(r.framesWaiting()).toBe(1);
    expect(r.dirty()).toBe(4);
    r.frame();
    expect(r.asked.filter((step) => step.startsWith('ink'))).toEqual(['ink a', 'ink b', 'ink c']);
    // four steps in one frame: the paper is behind the keys and goes straight to its place
    expect(r.asked.filter((step) => !step.startsWith('ink') && !step.startsWith('sound'))).toEqual(['place', 'end mark', 'chrome']);
    expect(r.counted).toEqual([2]);
  });

  it('moves the paper with motion for one move a frame, and without motion for several', () => {
    const r = rig();
    r.dispatch(r.engine.strike('a') as EngineEvent[]);
    r.dispatch(r.engine.carriageReturn() as EngineEvent[]);
    r.dispatch(r.engine.platen(1) as EngineEvent[]);
    r.frame();
    r.dispatch(r.engine.platen(1) as EngineEvent[]);
    r.frame();
    expect(r.asked.filter((step) => ['place', 'step', 'line move', 'return'].includes(step))).toEqual(['place', 'line move']);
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
