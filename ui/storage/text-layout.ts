import { DEFAULT_SHEET_ROWS, PageGrid, SHEET_COLS, type Strike } from '../core';

// Plain text laid onto sheets the way a typist would copy it: from row 6, column 10,
// 64 lines to a sheet, each line broken between words. A word runs to the paper's last
// column only when it is longer than a line and has to be broken there; every other
// line ends by the column before it, so that a line that reaches the last column always
// means a word that goes on below (the exports join it back without a space).
const FIRST_ROW = 6;
const FIRST_COL = 10;
/** The column after the last one an unbroken word may use. */
const WORD_LIMIT = SHEET_COLS - 1;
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

/** The characters of the word that starts at `at`, each whole (a character outside the basic plane is one cell). */
function wordAt(text: string, at: number): string[] {
  const chars: string[] = [];
  for (let pos = at; pos < text.length; ) {
    const char = String.fromCodePoint(text.codePointAt(pos)!);
    if (char === ' ' || char === '\n') break;
    chars.push(char);
    pos += char.length;
  }
  return chars;
}

export function textToSheet(text: string): LaidOutSheet {
  const t = normalizeText(text);
  const sheet = new PageGrid(SHEET_COLS, DEFAULT_SHEET_ROWS);
  let row = FIRST_ROW;
  let col = FIRST_COL;
  let pos = 0;
  const newLine = () => {
    row++;
    col = FIRST_COL;
  };
  while (pos < t.length && row < DEFAULT_SHEET_ROWS) {
    const char = t[pos]!;
    if (char === '\n') {
      newLine();
      pos += 1;
      continue;
    }
    if (char === ' ') {
      // lines never begin with spaces, also not after a line feed; a space where no word fits any more ends the line
      if (col >= WORD_LIMIT) newLine();
      else if (col > FIRST_COL) sheet.imprint(row, col++, importedStrike(' '));
      pos += 1;
      continue;
    }
    const word = wordAt(t, pos);
    const fitsALine = word.length <= WORD_LIMIT - FIRST_COL;
    if (fitsALine && col + word.length > WORD_LIMIT && col > FIRST_COL) {
      newLine();
      if (row >= DEFAULT_SHEET_ROWS) break;
    }
    for (const letter of word) {
      if (col >= SHEET_COLS) {
        newLine();
        if (row >= DEFAULT_SHEET_ROWS) break;
      }
      sheet.imprint(row, col++, importedStrike(letter));
      pos += letter.length;
    }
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
