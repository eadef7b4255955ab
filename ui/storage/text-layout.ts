import { DEFAULT_SHEET_ROWS, PageGrid, SHEET_COLS, type Strike } from '../core';

// Plain text laid onto sheets the way a typist would copy it: from row 6, column 10,
// 72 characters to a line, 64 lines to a sheet, broken at the character.
const FIRST_ROW = 6;
const FIRST_COL = 10;
const MAX_SHEETS = 10_000;

export function normalizeText(text: string): string {
  return (text.startsWith('\uFEFF') ? text.slice(1) : text).replace(/\r/g, '');
}

function importedStrike(char: string): Strike {
  return { char, weight: 0.72, dx: 0, dy: 0, rot: 0, opacity: 0.9, color: 'black' };
}

export interface LaidOutSheet {
  sheet: PageGrid;
  rest: string;
  /** UTF-16 units of the normalized text taken onto this sheet. */
  consumed: number;
}

export function textToSheet(text: string): LaidOutSheet {
  const t = normalizeText(text);
  const sheet = new PageGrid(SHEET_COLS, DEFAULT_SHEET_ROWS);
  let row = FIRST_ROW;
  let col = FIRST_COL;
  let pos = 0;
  while (pos < t.length && row < DEFAULT_SHEET_ROWS) {
    // a character outside the basic plane stays whole in one cell
    const char = String.fromCodePoint(t.codePointAt(pos)!);
    if (char === '\n') {
      row++;
      col = FIRST_COL;
      pos += 1;
      continue;
    }
    if (char === ' ' && col === FIRST_COL) {
      pos += 1;
      continue;
    }
    if (col >= SHEET_COLS) {
      row++;
      col = FIRST_COL;
      if (char === ' ') {
        pos += 1;
        continue;
      }
      if (row >= DEFAULT_SHEET_ROWS) break;
    }
    sheet.imprint(row, col, importedStrike(char));
    col++;
    pos += char.length;
  }
  return { sheet, rest: t.slice(pos), consumed: pos };
}

export function paginateText(text: string): PageGrid[] {
  let rest = normalizeText(text);
  if (rest === '') return [new PageGrid(SHEET_COLS, DEFAULT_SHEET_ROWS)];
  const sheets: PageGrid[] = [];
  while (rest !== '') {
    if (sheets.length >= MAX_SHEETS) throw new Error('pagination did not terminate');
    const laid = textToSheet(rest);
    if (laid.consumed === 0) break;
    sheets.push(laid.sheet);
    rest = laid.rest;
  }
  return sheets;
}

export function firstSheetOfText(text: string): PageGrid {
  return textToSheet(text).sheet;
}
