import { describe, expect, it } from 'vitest';
import { TypewriterEngine, type MachineSnapshot, type PrintMode } from './engine';
import type { EngineEvent } from './events';
import { PageGrid, sheetText, type Strike } from './grid';
import { generatorSeed, rhythmWeight, strikeJitter } from './imperfection';

function engineAt(options: { mode?: PrintMode; row?: number; col?: number; rows?: number } = {}): TypewriterEngine {
  const engine = new TypewriterEngine(options.rows ? new PageGrid(82, options.rows) : undefined);
  engine.printMode = options.mode ?? 'hard';
  if (options.row !== undefined) engine.row = options.row;
  if (options.col !== undefined) engine.col = options.col;
  return engine;
}

/** Types `text` from the carriage, a space key for every blank. */
function typeText(engine: TypewriterEngine, text: string): EngineEvent[] {
  const events: EngineEvent[] = [];
  for (const char of text) events.push(...(char === ' ' ? engine.space() : engine.strike(char)));
  return events;
}

/** Puts characters straight onto the current line, leaving the carriage where it is. */
function lay(engine: TypewriterEngine, col: number, text: string): void {
  [...text].forEach((char, i) => engine.sheet.imprint(engine.row, col + i, { char, weight: 1, dx: 0, dy: 0, rot: 0, opacity: 1, color: 'black' }));
}

function line(engine: TypewriterEngine, from: number, to: number): string {
  let text = '';
  for (let c = from; c < to; c++) text += engine.sheet.get(engine.row, c).at(-1)?.char ?? '.';
  return text;
}

const types = (events: EngineEvent[]) => events.map((e) => e.type);

describe('bell', () => {
  it('rings with the strike that reaches column 67, once per line', () => {
    const engine = engineAt();
    expect(types(typeText(engine, 'x'.repeat(56)))).not.toContain('bell');
    expect(engine.col).toBe(66);
    expect(engine.strike('y')).toEqual([
      expect.objectContaining({ type: 'struck', row: 6, col: 66 }),
      { type: 'escaped', col: 67 },
      { type: 'bell' },
    ]);
    engine.backspace();
    engine.backspace();
    expect(types(typeText(engine, 'abcd'))).not.toContain('bell');
  });

  it.each<[string, (engine: TypewriterEngine) => void]>([
    ['a carriage return', (e) => { e.carriageReturn(); typeText(e, 'x'.repeat(56)); }],
    ['a platen turn', (e) => { e.platen(1); }],
    ['a half platen step back', (e) => { e.platen(-1, true); }],
  ])('can ring again after %s', (_name, act) => {
    const engine = engineAt({ col: 66 });
    expect(types(engine.strike('a'))).toContain('bell');
    act(engine);
    expect(types(engine.space())).toContain('bell');
  });

  it('rings on a space too, and in live mode', () => {
    const engine = engineAt({ mode: 'live', col: 66 });
    expect(engine.space()).toEqual([{ type: 'escaped', col: 67 }, { type: 'bell' }]);
  });
});

describe('right limit and margin release', () => {
  it('takes column 74, then locks at 75 for strikes and spaces alike', () => {
    const engine = engineAt({ col: 74 });
    engine.bellRungThisLine = true;
    expect(types(engine.strike('a'))).toEqual(['struck', 'escaped']);
    expect(engine.col).toBe(75);
    expect(engine.strike('b')).toEqual([{ type: 'locked' }]);
    expect(engine.space()).toEqual([{ type: 'locked' }]);
    expect(engine.col).toBe(75);
    expect(engine.sheet.hasContent(6, 75)).toBe(false);
  });

  it('takes columns 75 to 80 with the margin released and locks at 81', () => {
    const engine = engineAt({ col: 75 });
    engine.bellRungThisLine = true;
    expect(engine.releaseMargin()).toEqual([{ type: 'marginReleased' }]);
    expect(types(typeText(engine, 'abcdef'))).toEqual(Array(6).fill(['struck', 'escaped']).flat());
    expect(engine.col).toBe(81);
    expect(engine.strike('g')).toEqual([{ type: 'locked' }]);
    expect(line(engine, 75, 82)).toBe('abcdef.');
  });

  it.each([
    [75, false, 75],
    [75, true, 81],
    [80, true, 82],
    [80, false, 80],
  ])('right margin %i, released %s: limit %i', (rightMargin, released, limit) => {
    const engine = engineAt();
    engine.rightMargin = rightMargin;
    engine.marginReleased = released;
    expect(engine.rightLimit()).toBe(limit);
  });

  it.each<[string, PrintMode, boolean, (engine: TypewriterEngine) => unknown]>([
    ['a carriage return', 'hard', false, (e) => e.carriageReturn()],
    ['a backspace', 'hard', false, (e) => e.backspace()],
    ['a live backspace', 'live', false, (e) => e.backspace()],
    ['a caret move', 'live', false, (e) => e.moveCaret(-1)],
    ['Delete', 'live', false, (e) => e.deleteForward()],
    ['a new sheet', 'hard', false, (e) => e.insertPaper()],
    ['a platen turn', 'hard', true, (e) => e.platen(1)],
    ['a strike', 'hard', true, (e) => e.strike('a')],
  ])('%s in %s mode: release still engaged = %s', (_name, mode, stillReleased, act) => {
    const engine = engineAt({ mode, col: 77 });
    engine.releaseMargin();
    act(engine);
    expect(engine.marginReleased).toBe(stillReleased);
  });
});

describe('paper out', () => {
  it('a strike is heard, not imprinted, and changes nothing', () => {
    const engine = engineAt();
    engine.ejectPaper();
    engine.col = 20;
    const before = engine.snapshot();
    const events = engine.strike('a', 5000);
    expect(events).toEqual([
      {
        type: 'struck',
        row: 0,
        col: 20,
        noPaper: true,
        strike: { char: 'a', weight: 0, dx: 0, dy: 0, rot: 0, opacity: 0, color: 'black' },
      },
    ]);
    expect(engine.snapshot()).toEqual(before);
    expect(engine.lastStrikeAt).toBe(0);
  });

  it.each<[string, PrintMode, (engine: TypewriterEngine) => EngineEvent[], EngineEvent[]]>([
    ['space moves', 'hard', (e) => e.space(), [{ type: 'escaped', col: 11 }]],
    ['backspace moves', 'live', (e) => e.backspace(), [{ type: 'backspaced', col: 9 }]],
    ['carriage return moves', 'hard', (e) => e.carriageReturn(), [{ type: 'lineFeed', row: 1 }, { type: 'returned', col: 10 }]],
    ['platen turns', 'live', (e) => e.platen(1), [{ type: 'platen', row: 1, half: false, direction: 1 }]],
    ['Delete does nothing', 'live', (e) => e.deleteForward(), []],
  ])('%s', (_name, mode, act, expected) => {
    const engine = engineAt({ mode });
    engine.ejectPaper();
    expect(act(engine)).toEqual(expected);
    expect(engine.paperFeed).toBe(0);
  });
});

describe('eject and insert', () => {
  it('eject hands back a copy and leaves a blank sheet of the page size, paper out', () => {
    const engine = engineAt();
    engine.setPageRows(43);
    typeText(engine, 'Hi');
    engine.releaseMargin();
    const ejected = engine.ejectPaper();
    expect(ejected?.events).toEqual([{ type: 'paperEjected' }]);
    expect(sheetText(ejected!.sheet).trim()).toBe('Hi');
    expect([engine.hasPaper, engine.row, engine.col, engine.paperFeed, engine.sheet.rows, engine.sheet.size]).toEqual([false, 0, 10, 0, 43, 0]);
    expect(engine.marginReleased).toBe(true);
    expect(engine.ejectPaper()).toBeNull();
  });

  it('insert puts a blank sheet in at the top and the left margin', () => {
    const engine = engineAt({ col: 70 });
    engine.leftMargin = 12;
    typeText(engine, 'a');
    engine.platen(1);
    expect(engine.insertPaper()).toEqual([{ type: 'paperInserted' }]);
    expect([engine.hasPaper, engine.row, engine.col, engine.paperFeed, engine.bellRungThisLine, engine.sheet.size]).toEqual([true, 0, 12, 0, false, 0]);
  });
});

describe('carriage return and platen', () => {
  it('a return on the last row passes the bottom, where keys lock', () => {
    const engine = engineAt({ row: 69 });
    expect(engine.carriageReturn()).toEqual([{ type: 'lineFeed', row: 70 }, { type: 'returned', col: 10 }]);
    expect(engine.pastBottom()).toBe(true);
    expect(engine.strike('a')).toEqual([{ type: 'locked' }]);
    expect(engine.space()).toEqual([{ type: 'locked' }]);
    expect(engine.carriageReturn()[0]).toEqual({ type: 'lineFeed', row: 70 });
  });

  it.each<[string, 1 | 1.5 | 2, number, (engine: TypewriterEngine) => EngineEvent[], number]>([
    ['1½ return', 1.5, 6, (e) => e.carriageReturn(), 7.5],
    ['1½ half step forward', 1.5, 6, (e) => e.platen(1, true), 6.75],
    ['1½ half step back', 1.5, 6, (e) => e.platen(-1, true), 5.25],
    ['double return', 2, 6, (e) => e.carriageReturn(), 8],
    ['single full step back', 1, 6, (e) => e.platen(-1), 5],
    ['never above row 0', 2, 1, (e) => e.platen(-1), 0],
    ['never past the bottom by platen', 1.5, 69, (e) => e.platen(1), 70],
    ['never past the bottom by return', 2, 69.5, (e) => e.carriageReturn(), 70],
  ])('%s', (_name, spacing, from, act, to) => {
    const engine = engineAt({ row: from, col: 30 });
    engine.lineSpacing = spacing;
    act(engine);
    expect(engine.row).toBe(to);
  });

  it('a platen turn keeps the column and reports its step', () => {
    const engine = engineAt({ col: 33 });
    expect(engine.platen(1, true)).toEqual([{ type: 'platen', row: 6.5, half: true, direction: 1 }]);
    expect(engine.col).toBe(33);
  });

  it('paper feed follows the furthest forward turn only', () => {
    const engine = engineAt();
    engine.platen(1);
    engine.platen(1);
    engine.platen(-1);
    expect(engine.paperFeed).toBe(8);
    engine.carriageReturn();
    engine.carriageReturn();
    expect(engine.paperFeed).toBe(8);
  });

  it('strikes at a fractional row are stored there', () => {
    const engine = engineAt();
    engine.lineSpacing = 1.5;
    engine.carriageReturn();
    engine.strike('q');
    expect(engine.sheet.get(7.5, 10).map((s) => s.char)).toEqual(['q']);
  });
});

describe('live editing', () => {
  it('typing into a line inserts and pushes the rest right', () => {
    const engine = engineAt({ mode: 'live', col: 12 });
    lay(engine, 10, 'abcdefghijk');
    const events = engine.strike('X');
    expect(types(events)).toEqual(['rowShifted', 'struck', 'escaped']);
    expect(events[0]).toEqual({ type: 'rowShifted', row: 6 });
    expect(line(engine, 10, 23)).toBe('abXcdefghijk.');
    expect(engine.col).toBe(13);
  });

  it('a space inserts a gap', () => {
    const engine = engineAt({ mode: 'live', col: 11 });
    lay(engine, 10, 'abc');
    expect(engine.space()).toEqual([{ type: 'rowShifted', row: 6 }, { type: 'escaped', col: 12 }]);
    expect(line(engine, 10, 14)).toBe('a.bc');
  });

  it.each<[string, (engine: TypewriterEngine) => EngineEvent[]]>([
    ['a strike', (e) => e.strike('X')],
    ['a space', (e) => e.space()],
  ])('%s into a full line locks and changes nothing', (_name, act) => {
    const engine = engineAt({ mode: 'live', col: 12 });
    lay(engine, 10, 'abc');
    lay(engine, 74, 'z');
    const before = engine.snapshot();
    expect(act(engine)).toEqual([{ type: 'locked' }]);
    expect(engine.snapshot()).toEqual(before);
  });

  it.each<[string, string, string[], string]>([
    // name, line from column 75, events, line after (columns 75..81)
    ['room up to the released limit', 'abcd', ['rowShifted', 'struck', 'escaped'], 'Xabcd..'],
    ['the last character on column 80', 'abcdef', ['locked'], 'abcdef.'],
  ])('insertion beyond the right margin under release: %s', (_name, text, expected, after) => {
    const engine = engineAt({ mode: 'live', col: 75 });
    engine.bellRungThisLine = true;
    lay(engine, 75, text);
    engine.releaseMargin();
    expect(types(engine.strike('X'))).toEqual(expected);
    expect(line(engine, 75, 82)).toBe(after);
  });

  it('typing at the end of a line does not shift', () => {
    const engine = engineAt({ mode: 'live', col: 13 });
    lay(engine, 10, 'abc');
    expect(types(engine.strike('d'))).toEqual(['struck', 'escaped']);
  });

  it.each<[string, number, string, EngineEvent[], string]>([
    // name, carriage column, line from column 10, events, line after (columns 10..21)
    ['at column 0 only reports', 0, 'abc', [{ type: 'backspaced', col: 0 }], 'abc.........'],
    ['erases the character before and closes up', 15, 'abcdefghij', [{ type: 'backspaced', col: 14 }, { type: 'erased', row: 6, col: 14 }, { type: 'rowShifted', row: 6 }], 'abcdfghij...'],
    ['over an empty cell closes up without erasing', 15, 'abcd.fghij', [{ type: 'backspaced', col: 14 }, { type: 'rowShifted', row: 6 }], 'abcdfghij...'],
  ])('backspace %s', (_name, col, text, expected, after) => {
    const engine = engineAt({ mode: 'live', col });
    [...text].forEach((char, i) => char !== '.' && lay(engine, 10 + i, char));
    expect(engine.backspace()).toEqual(expected);
    expect(line(engine, 10, 22)).toBe(after);
  });

  it('Delete removes the character under the caret and keeps the caret', () => {
    const engine = engineAt({ mode: 'live', col: 11 });
    lay(engine, 10, 'abcd');
    expect(engine.deleteForward()).toEqual([{ type: 'erased', row: 6, col: 11 }, { type: 'rowShifted', row: 6 }]);
    expect(line(engine, 10, 14)).toBe('acd.');
    expect(engine.col).toBe(11);
  });

  it('Delete on the right limit moves nothing', () => {
    const engine = engineAt({ mode: 'live', col: 70 });
    lay(engine, 10, 'abc');
    lay(engine, 72, 'xyz');
    engine.moveCaret(1);
    engine.moveCaret(1);
    engine.moveCaret(1);
    engine.moveCaret(1);
    engine.moveCaret(1);
    engine.moveCaret(1);
    expect(engine.col).toBe(75);
    expect(engine.deleteForward()).toEqual([{ type: 'rowShifted', row: 6 }]);
    expect(line(engine, 10, 13) + line(engine, 72, 76)).toBe('abcxyz.');
  });

  it('Delete under a released margin closes up to the released limit', () => {
    const engine = engineAt({ mode: 'live', col: 76 });
    lay(engine, 74, 'abcdefg');
    engine.releaseMargin();
    expect(types(engine.deleteForward())).toEqual(['erased', 'rowShifted']);
    expect(line(engine, 74, 82)).toBe('abdefg..');
    expect(engine.marginReleased).toBe(false);
  });

  it('backspace beyond the released margin erases only the character before the carriage', () => {
    const engine = engineAt({ mode: 'live', col: 78 });
    lay(engine, 10, 'before');
    lay(engine, 73, 'wxyzv');
    engine.releaseMargin();
    expect(engine.backspace()).toEqual([{ type: 'backspaced', col: 77 }, { type: 'erased', row: 6, col: 77 }, { type: 'rowShifted', row: 6 }]);
    expect(line(engine, 10, 16) + '|' + line(engine, 73, 78)).toBe('before|wxyz.');
  });

  it.each([
    [-1, 10, 9],
    [1, 10, 11],
    [-1, 0, 0],
    [1, 75, 75],
  ])('moveCaret %i from %i goes to %i', (delta, from, to) => {
    const engine = engineAt({ mode: 'live', col: from });
    expect(engine.moveCaret(delta)).toEqual([{ type: 'escaped', col: to }]);
  });

  it.each<[string, (engine: TypewriterEngine) => EngineEvent[]]>([
    ['deleteForward', (e) => e.deleteForward()],
    ['moveCaret', (e) => e.moveCaret(-1)],
  ])('hard mode: %s does nothing', (_name, act) => {
    const engine = engineAt({ col: 12 });
    lay(engine, 10, 'abc');
    const before = engine.snapshot();
    expect(act(engine)).toEqual([]);
    expect(engine.snapshot()).toEqual(before);
  });

  it('hard mode: striking over a character overstrikes and backspace erases nothing', () => {
    const engine = engineAt({ col: 10 });
    typeText(engine, 'o');
    expect(engine.backspace()).toEqual([{ type: 'backspaced', col: 10 }]);
    typeText(engine, '/');
    expect(engine.sheet.get(6, 10).map((s) => s.char)).toEqual(['o', '/']);
  });
});

describe('strikes', () => {
  it.each<[PrintMode, 'black' | 'red' | 'correction', string, number | null]>([
    ['hard', 'correction', 'correction', 0.92],
    ['live', 'correction', 'black', null],
    ['hard', 'red', 'red', null],
    ['live', 'red', 'red', null],
  ])('%s mode with the %s ribbon strikes %s', (mode, ribbon, color, opacity) => {
    const engine = engineAt({ mode });
    engine.ribbonColor = ribbon;
    const struck = engine.strike('a', 1000)[0] as Extract<EngineEvent, { type: 'struck' }>;
    expect(engine.strikeRibbonColor()).toBe(color);
    expect(struck.strike.color).toBe(color);
    if (opacity !== null) expect(struck.strike.opacity).toBe(opacity);
  });

  it.each([
    ['first strike of a run', 0, 1000, 0.78],
    ['60 ms after', 1000, 1060, 0.42],
    ['100 ms after', 1000, 1100, 0.58],
    ['140 ms after', 1000, 1140, 0.72],
    ['300 ms after', 1000, 1300, 0.72],
    ['480 ms after', 1000, 1480, 0.72],
    ['500 ms after', 1000, 1500, 1],
    ['no time stamp', 1000, 0, 0.78],
  ])('rhythm: %s weighs %f', (_name, last, now, weight) => {
    expect(rhythmWeight(now, last)).toBe(weight);
    const engine = engineAt();
    engine.lastStrikeAt = last;
    const struck = engine.strike('k', now)[0] as Extract<EngineEvent, { type: 'struck' }>;
    expect(struck.strike.weight).toBe(weight);
    expect(engine.lastStrikeAt).toBe(now);
  });

  it.each([
    ['full weight on a new ribbon', 1000, 600, 0, 1],
    ['light on a fully worn ribbon stays at the floor', 1000, 60, 1, 0.28],
    ['worn past full counts as full', 1000, 60, 3, 0.28],
    ['first strike on a half-worn ribbon', 0, 400, 0.5, (0.55 + 0.78 * 0.45) * 0.65],
  ])('ink: %s', (_name, last, gap, wear, opacity) => {
    const engine = engineAt();
    engine.lastStrikeAt = last;
    engine.ribbonWear = wear;
    const struck = engine.strike('k', last + gap)[0] as Extract<EngineEvent, { type: 'struck' }>;
    expect(struck.strike.opacity).toBeCloseTo(opacity, 12);
  });

  it('wears the ribbon with every imprint, up to full', () => {
    const engine = engineAt();
    typeText(engine, 'ab');
    expect(engine.ribbonWear).toBeCloseTo(0.0007, 12);
    engine.ribbonWear = 0.9999;
    engine.strike('c');
    expect(engine.ribbonWear).toBe(1);
  });

  it('seed 1947 sets "a" the same way every time', () => {
    expect(strikeJitter(1947, 'a').dx).toBeCloseTo(0.310115, 6);
    expect(strikeJitter(1947, 'a').dy).toBeCloseTo(-0.097552, 6);
    expect(strikeJitter(1947, 'a').rot).toBeCloseTo(0.422986, 6);
    const engine = engineAt();
    const strikes = [...engine.strike('a', 100), ...engine.strike('a', 900)]
      .filter((e): e is Extract<EngineEvent, { type: 'struck' }> => e.type === 'struck')
      .map((e) => e.strike);
    for (const strike of strikes) expect([strike.dx, strike.dy, strike.rot]).toEqual([strikeJitter(1947, 'a').dx, strikeJitter(1947, 'a').dy, strikeJitter(1947, 'a').rot]);
  });

  it.each([
    ['another character', 1947, 'b'],
    ['another machine', 1948, 'a'],
  ])('%s sits differently', (_name, seed, char) => {
    expect(strikeJitter(seed, char)).not.toEqual(strikeJitter(1947, 'a'));
  });

  it.each([
    ['a whole seed', 1947, 997, 7919 * 97, (1947 * 997 + 7919 * 97) % 2 ** 32],
    ['a negative seed wraps to unsigned', -1947, 997, 5, 4293026142],
    ['a fractional seed truncates toward zero', -1947.75, 997, 3, 4293025393],
    ['a seed too large for exact double products', 9007199254740991, 997, 7919 * 97, 767146],
  ])('generator seed of %s', (_name, seed, factor, offset, expected) => {
    expect(generatorSeed(seed, factor, offset)).toBe(expected);
  });

  it.each([
    ['not a number', Number.NaN],
    ['infinite', Number.POSITIVE_INFINITY],
  ])('a seed that is %s acts as generator state 0', (_name, seed) => {
    expect(strikeJitter(seed, 'a')).toEqual(strikeJitter(seed, 'b'));
  });

  it.each([
    [66, 0],
    [67, 0],
    [68, 0.35],
    [69, 0.7],
  ])('on row %i of 70 the strike drifts %f down', (row, drift) => {
    const engine = engineAt({ row });
    const struck = engine.strike('a')[0] as Extract<EngineEvent, { type: 'struck' }>;
    expect(struck.strike.dy).toBeCloseTo(strikeJitter(1947, 'a').dy + drift, 12);
    expect(engine.isLoose()).toBe(row >= 67);
  });

  it('the event carries a copy of the imprinted strike', () => {
    const engine = engineAt();
    const struck = engine.strike('a')[0] as Extract<EngineEvent, { type: 'struck' }>;
    struck.strike.char = 'z';
    expect(engine.sheet.get(6, 10)[0]!.char).toBe('a');
  });
});

describe('snapshot and restore', () => {
  function worked(): TypewriterEngine {
    const engine = engineAt({ col: 60 });
    engine.lineSpacing = 1.5;
    engine.leftMargin = 8;
    engine.rightMargin = 72;
    engine.ribbonColor = 'red';
    engine.machineSeed = 42;
    engine.setShiftLocked(true);
    typeText(engine, 'hello wor');
    engine.platen(1, true);
    typeText(engine, 'ld');
    engine.releaseMargin();
    return engine;
  }

  it('carries the thirteen keys in order', () => {
    expect(Object.keys(worked().snapshot())).toEqual([
      'row', 'col', 'leftMargin', 'rightMargin', 'lineSpacing', 'shiftLocked', 'marginReleased',
      'hasPaper', 'paperFeed', 'ribbonColor', 'ribbonWear', 'machineSeed', 'sheet',
    ]);
  });

  it('reproduces the machine on another engine, whose own mode and page stay', () => {
    const source = worked();
    const snapshot: MachineSnapshot = JSON.parse(JSON.stringify(source.snapshot()));
    const target = engineAt({ mode: 'live' });
    target.setPageRows(43);
    target.lastStrikeAt = 77;
    target.restore(snapshot);
    expect(target.snapshot()).toEqual(source.snapshot());
    expect(target.sheet.entries()).toEqual(source.sheet.entries());
    expect([target.printMode, target.pageRows, target.lastStrikeAt]).toEqual(['live', 43, 77]);
  });

  it('lets the bell ring again on the restored line', () => {
    const source = engineAt({ col: 66 });
    expect(types(source.strike('a'))).toContain('bell');
    const target = new TypewriterEngine();
    target.restore(source.snapshot());
    expect(types(target.strike('b'))).toContain('bell');
  });

  it('the snapshot does not share the sheet', () => {
    const engine = worked();
    const snapshot = engine.snapshot();
    engine.strike('!');
    expect(PageGrid.fromJSON(snapshot.sheet).size).toBe(engine.sheet.size - 1);
  });
});

describe('setPageRows', () => {
  function strikeAt(engine: TypewriterEngine, row: number, col: number, char: string): void {
    engine.sheet.imprint(row, col, { char, weight: 1, dx: 0, dy: 0, rot: 0, opacity: 1, color: 'black' } satisfies Strike);
  }

  it('never goes below twelve rows', () => {
    const engine = engineAt();
    engine.setPageRows(8);
    expect([engine.pageRows, engine.sheet.rows]).toEqual([12, 12]);
  });

  it('carries every strike that fits, in order, and pulls the carriage onto the page', () => {
    const engine = engineAt({ row: 50 });
    strikeAt(engine, 30, 5, 'b');
    strikeAt(engine, 2, 1, 'a');
    strikeAt(engine, 30, 5, 'c');
    strikeAt(engine, 39.5, 0, 'h');
    engine.setPageRows(40);
    expect(engine.sheet.rows).toBe(40);
    expect(engine.sheet.entries().map((e) => [e.row, e.col, e.strikes.map((s) => s.char).join('')])).toEqual([
      [30, 5, 'bc'],
      [2, 1, 'a'],
      [39.5, 0, 'h'],
    ]);
    expect(engine.row).toBe(39);
  });

  it('a taller sheet whose text reaches below the page keeps its height and every strike', () => {
    const engine = engineAt({ row: 65 });
    strikeAt(engine, 3, 10, 't');
    strikeAt(engine, 65, 10, 'b');
    const before = engine.sheet.entries();
    engine.setPageRows(43);
    expect(engine.sheet.rows).toBe(70);
    expect(engine.sheet.entries()).toEqual(before);
    expect(engine.row).toBe(65);
    expect(engine.pageRows).toBe(43);
    engine.ejectPaper();
    engine.insertPaper();
    expect(engine.sheet.rows).toBe(43);
  });

  it('a taller sheet shrinks once its low text is gone', () => {
    const engine = engineAt({ row: 65 });
    strikeAt(engine, 65, 10, 'x');
    engine.setPageRows(43);
    engine.sheet.erase(65, 10);
    engine.setPageRows(43);
    expect(engine.sheet.rows).toBe(43);
    expect(engine.row).toBe(42);
  });

  it('grows the sheet when the page grows', () => {
    const engine = engineAt();
    engine.setPageRows(43);
    strikeAt(engine, 42, 0, 'z');
    engine.setPageRows(60);
    expect(engine.sheet.rows).toBe(60);
    expect(engine.sheet.get(42, 0)).toHaveLength(1);
  });
});
