import { describe, expect, it } from 'vitest';
import { PageGrid, sheetText } from '../core';
import type { SheetRecord } from '../model';
import { encodeLine, mergeChanges, parseLog, replaySheet, type ChangeLine, type FoldLine, type LogLine } from './keystroke-entries';
import { typedSheet } from './test-support/sample-book';

const SHEET = '5a000000-0000-4000-8000-00000000000a';
const OTHER = '5b000000-0000-4000-8000-00000000000b';
const H0 = 'h0'.padEnd(64, '0');
const H1 = 'h1'.padEnd(64, '1');
const H2 = 'h2'.padEnd(64, '2');

function gridOf(rows: Record<number, string>): PageGrid {
  const grid = new PageGrid(82, 70);
  for (const [row, text] of Object.entries(rows)) {
    [...text].forEach((char, col) => grid.imprint(Number(row), col, { char, weight: 1, dx: 0, dy: 0, rot: 0, opacity: 1, color: 'black' }));
  }
  return grid;
}

/** A change that makes row `row` read `text` from column 0. */
function change(seq: number, row: number, text: string, base: string | null = H0, sheet = SHEET): ChangeLine {
  const grid = gridOf({ [row]: text });
  return {
    sheet,
    base,
    seq,
    at: 1000 + seq,
    rows: [{ row, cells: grid.cellsInRow(row) }],
    machine: { row, col: text.length, leftMargin: 0, rightMargin: 75, lineSpacing: 1, shiftLocked: false, marginReleased: false, hasPaper: true, paperFeed: 0, ribbonColor: 'black', ribbonWear: 0, machineSeed: 7 },
  };
}

function fold(seq: number, hash: string, base: string | null = H0): FoldLine {
  return { sheet: SHEET, base, seq, fold: hash };
}

/** A sheet in progress whose lines, from the top, read as `text`. */
const stored = (text: string, hash: string) => {
  const rows = Object.fromEntries(text.split('\n').map((line, row) => [row, line]));
  return { record: typedSheet(SHEET, '', { completedAt: null, ejectedAt: null, sheet: gridOf(rows).toJSON() as unknown as SheetRecord['sheet'] }), hash };
};

function textOf(record: SheetRecord): string {
  return sheetText(PageGrid.fromJSON(record.sheet)).trimEnd();
}

describe('replaying a keystroke log onto its sheet', () => {
  it.each<{ name: string; lines: LogLine[]; on: ReturnType<typeof stored> | null; kind: string; text?: string; row?: number }>([
    {
      name: 'a log newer than the record brings its rows in, last line winning',
      lines: [change(1, 1, 'Hel'), change(2, 1, 'Hello'), change(3, 2, 'world')],
      on: stored('Start', H0),
      kind: 'newer',
      text: 'Start\nHello\nworld',
      row: 2,
    },
    {
      name: 'a log older than the record (its fold reached the disk, nothing after) changes nothing',
      lines: [change(1, 1, 'Hello'), fold(1, H1)],
      on: stored('Start\nHello', H1),
      kind: 'older',
    },
    {
      name: 'after a fold that reached the disk only the later lines apply, whatever base they carry',
      lines: [change(1, 1, 'Hello'), fold(1, H1), change(2, 1, 'Hello there')],
      on: stored('Start\nHello', H1),
      kind: 'newer',
      text: 'Start\nHello there',
    },
    {
      name: 'a fold whose record never reached the disk leaves every line on top of the old record',
      lines: [change(1, 1, 'Hello'), fold(1, H1), change(2, 1, 'Hello there')],
      on: stored('Start', H0),
      kind: 'newer',
      text: 'Start\nHello there',
    },
    {
      name: 'lines already in the record change nothing',
      lines: [change(1, 1, 'Hello')],
      on: { record: { ...stored('Start\nHello', H0).record, machine: { ...change(1, 1, 'Hello').machine!, sheet: stored('Start\nHello', H0).record.sheet } }, hash: H0 },
      kind: 'older',
    },
    {
      name: 'a log written on top of another record of the sheet does not belong to it',
      lines: [change(1, 1, 'Hello', H2)],
      on: stored('Start', H0),
      kind: 'foreign',
    },
    {
      name: 'a log of a sheet the book does not hold does not belong to it',
      lines: [change(1, 1, 'Hello', H0, OTHER)],
      on: null,
      kind: 'foreign',
    },
  ])('$name', ({ lines, on, kind, text, row }) => {
    const replay = replaySheet(lines[0]!.sheet, lines, on);
    expect(replay.kind).toBe(kind);
    if (replay.kind !== 'newer') return;
    expect(textOf(replay.record)).toBe(text);
    // the carriage stands where the last line left it, and the machine holds the same sheet
    if (row !== undefined) expect(replay.record.machine).toMatchObject({ row, col: 5 });
    expect(replay.record.machine!.sheet).toEqual(replay.record.sheet);
  });

  it('replays twice to the same record', () => {
    const lines = [change(1, 1, 'Hello'), change(2, 3, 'again')];
    const once = replaySheet(SHEET, lines, stored('Start', H0));
    const twice = replaySheet(SHEET, [...lines, ...lines], stored('Start', H0));
    expect(once.kind === 'newer' && twice.kind === 'newer' && textOf(twice.record)).toBe(once.kind === 'newer' && textOf(once.record));
  });

  it('leaves out a torn last line and keeps the whole ones', () => {
    const whole = encodeLine(change(1, 1, 'Hello')) + encodeLine(change(2, 2, 'world'));
    const torn = encodeLine(change(3, 3, 'lost')).slice(0, 40);
    const { lines, torn: cut } = parseLog(whole + torn);
    expect(lines.map((line) => line.seq)).toEqual([1, 2]);
    expect(cut).toBe(1);
    const replay = replaySheet(SHEET, lines, stored('Start', H0));
    expect(replay.kind === 'newer' && textOf(replay.record)).toBe('Start\nHello\nworld');
  });

  it('merges a long log into one line per sheet that replays to the same text', () => {
    const lines = [change(1, 1, 'H'), change(2, 1, 'He'), change(3, 2, 'x'), change(4, 1, 'Hey'), change(5, 4, 'other', H0, OTHER)];
    const merged = mergeChanges(lines);
    expect(merged.map((line) => [line.sheet, line.seq])).toEqual([
      [SHEET, 4],
      [OTHER, 5],
    ]);
    const full = replaySheet(SHEET, lines, stored('Start', H0));
    const short = replaySheet(SHEET, merged, stored('Start', H0));
    expect(short.kind === 'newer' && textOf(short.record)).toBe(full.kind === 'newer' && textOf(full.record));
  });

  it('brings in single cells, struck and emptied, and keeps them through a merge', () => {
    const strike = (char: string) => [{ char, weight: 1, dx: 0, dy: 0, rot: 0, opacity: 1, color: 'black' as const }];
    const lines: ChangeLine[] = [
      { sheet: SHEET, base: H0, seq: 1, at: 1, rows: [], cells: [{ row: 0, col: 5, strikes: strike('s') }] },
      { sheet: SHEET, base: H0, seq: 2, at: 2, rows: [], cells: [{ row: 0, col: 1, strikes: [] }, { row: 1, col: 0, strikes: strike('x') }] },
    ];
    const expected = 'S arts\nx';
    const replay = replaySheet(SHEET, lines, stored('Start', H0));
    expect(replay.kind === 'newer' && textOf(replay.record)).toBe(expected);
    const merged = replaySheet(SHEET, mergeChanges(lines), stored('Start', H0));
    expect(merged.kind === 'newer' && textOf(merged.record)).toBe(expected);
    expect(parseLog(lines.map(encodeLine).join('')).lines).toEqual(lines);
  });
});
