import { describe, expect, it } from 'vitest';
import { sheetText, type PageGrid } from '../core';
import { firstSheetOfText, normalizeText, paginateText, textToSheet } from './text-layout';

function rowsOf(grid: PageGrid): Map<number, string> {
  const rows = new Map<number, string>();
  for (const cell of grid.entries()) rows.set(cell.row, (rows.get(cell.row) ?? '') + cell.strikes.at(-1)!.char);
  return rows;
}

function firstColumn(grid: PageGrid, row: number): number {
  return Math.min(...grid.entries().filter((cell) => cell.row === row).map((cell) => cell.col));
}

describe('laying text onto sheets', () => {
  it('breaks a line of 80 letters after 72 characters', () => {
    const { sheet, rest, consumed } = textToSheet('a'.repeat(80));
    expect(rowsOf(sheet)).toEqual(new Map([[6, 'a'.repeat(72)], [7, 'a'.repeat(8)]]));
    expect(firstColumn(sheet, 6)).toBe(10);
    expect(rest).toBe('');
    expect(consumed).toBe(80);
  });

  it.each([
    ['72 letters, a space and x', 'a'.repeat(72) + ' x', new Map([[6, 'a'.repeat(72)], [7, 'x']])],
    ['leading spaces', '  a', new Map([[6, 'a']])],
    ['spaces after a line feed', 'a\n   b', new Map([[6, 'a'], [7, 'b']])],
    ['a byte-order mark and carriage returns', '\uFEFFone\r\ntwo\r\n', new Map([[6, 'one'], [7, 'two']])],
    ['an emoji', 'a😀b', new Map([[6, 'a😀b']])],
    // words wrap whole: no "ferr" / "yman"
    ['a word that would pass column 80', `${'w'.repeat(64)} ferryman`, new Map([[6, `${'w'.repeat(64)} `], [7, 'ferryman']])],
    ['a word that ends on column 80', `${'w'.repeat(62)} ferryman x`, new Map([[6, `${'w'.repeat(62)} ferryman`], [7, 'x']])],
    ['a word longer than a line after a short one', `go ${'u'.repeat(75)} on`, new Map([[6, `go ${'u'.repeat(69)}`], [7, `${'u'.repeat(6)} on`]])],
    ['a word of 71 letters', `${'v'.repeat(71)} x`, new Map([[6, 'v'.repeat(71)], [7, 'x']])],
  ])('lays out %s', (_label, text, expected) => {
    const { sheet } = textToSheet(text);
    expect(rowsOf(sheet)).toEqual(expected);
    for (const row of expected.keys()) expect(firstColumn(sheet, row)).toBe(10);
  });

  it('starts the next sheet with the word that did not fit on the last line', () => {
    const words = Array.from({ length: 64 * 9 }, (_, i) => `harbour${i}`).join(' ');
    const { sheet, rest } = textToSheet(words);
    const lastRow = rowsOf(sheet).get(69)!;
    expect(lastRow.trimEnd().split(' ').every((word) => /^harbour\d+$/.test(word))).toBe(true);
    expect(rest).toMatch(/^harbour\d+ /);
    expect(`${sheetText(sheet).trim().split(/\s+/).join(' ')} ${rest}`).toBe(words);
  });

  it('imports text with imported strikes', () => {
    const [cell] = textToSheet('a').sheet.entries();
    expect(cell!.strikes).toEqual([{ char: 'a', weight: 0.72, dx: 0, dy: 0, rot: 0, opacity: 0.9, color: 'black' }]);
  });

  it('paginates 65 short lines onto two sheets, the 65th line on row 6 of the second', () => {
    const lines = Array.from({ length: 65 }, (_, i) => `line ${i + 1}`);
    const sheets = paginateText(lines.join('\n'));
    expect(sheets).toHaveLength(2);
    expect(rowsOf(sheets[0]!).get(69)).toBe('line 64');
    expect(rowsOf(sheets[1]!)).toEqual(new Map([[6, 'line 65']]));
  });

  it('loses no character across pages', () => {
    const text = Array.from({ length: 300 }, (_, i) => `${i} `.repeat(i % 40)).join('\n');
    const joined = paginateText(text).map((sheet) => sheetText(sheet).trim()).join('\n');
    expect(joined.replace(/\s+/g, '')).toBe(text.replace(/\s+/g, ''));
  });

  it('gives one empty 82 × 70 sheet for the empty text', () => {
    const sheets = paginateText('');
    expect(sheets).toHaveLength(1);
    expect([sheets[0]!.cols, sheets[0]!.rows, sheets[0]!.entries().length]).toEqual([82, 70, 0]);
  });

  it('refuses a text that needs more than 10,000 sheets', () => {
    expect(() => paginateText('\n'.repeat(64 * 10_001))).toThrow('pagination did not terminate');
  });

  it('firstSheetOfText and normalizeText', () => {
    expect(sheetText(firstSheetOfText('x\n'.repeat(70))).trim().split('\n')).toHaveLength(64);
    expect(normalizeText('\uFEFFa\r\nb\r')).toBe('a\nb');
  });
});
