// The sheet in the machine as a sparse grid of character cells. A cell keeps every
// strike ever imprinted into it (overstrike), oldest first, so nothing typed is ever
// replaced in place; the cells themselves keep the order in which they were created,
// which is the order the sheet is drawn and stored in.

/** Columns of an A4 sheet at pica pitch: 210 mm / 2.54 mm, rounded down. */
export const SHEET_COLS = 82;
/** Rows of an A4 sheet at typewriter line pitch: 297 mm / 4.23 mm, rounded down. */
export const DEFAULT_SHEET_ROWS = 70;

export type StrikeColor = 'black' | 'red' | 'correction';

/** One imprint of one character. */
export interface Strike {
  char: string;
  weight: number;
  dx: number;
  dy: number;
  rot: number;
  opacity: number;
  color: StrikeColor;
}

export interface GridEntry {
  row: number;
  col: number;
  strikes: Strike[];
}

export interface PageGridJSON {
  cols: number;
  rows: number;
  cells: GridEntry[];
}

interface Cell {
  readonly row: number;
  readonly col: number;
  strikes: Strike[];
}

export function copyStrike(strike: Strike): Strike {
  return {
    char: strike.char,
    weight: strike.weight,
    dx: strike.dx,
    dy: strike.dy,
    rot: strike.rot,
    opacity: strike.opacity,
    color: strike.color,
  };
}

function copyStrikes(strikes: readonly Strike[]): Strike[] {
  return strikes.map(copyStrike);
}

export class PageGrid {
  readonly cols: number;
  readonly rows: number;
  // Two views of the same cell objects: the set keeps creation order for drawing and
  // storing, the row index answers lookups without building keys.
  readonly #order = new Set<Cell>();
  readonly #byRow = new Map<number, Map<number, Cell>>();
  // The plain text of each row, kept until the row changes: the word counter reads the
  // whole sheet after every key, while a key changes one row.
  readonly #lineText = new Map<number, string>();

  constructor(cols: number, rows: number) {
    this.cols = cols;
    this.rows = rows;
  }

  inRange(row: number, col: number): boolean {
    return row >= 0 && row < this.rows && col >= 0 && col < this.cols;
  }

  imprint(row: number, col: number, strike: Strike): void {
    if (!this.inRange(row, col)) return;
    const cell = this.#cell(row, col);
    // Kept as a copy, so that a caller changing its record later cannot change the sheet.
    if (cell) {
      cell.strikes.push(copyStrike(strike));
      this.#lineText.delete(row);
    } else {
      this.#create(row, col, [copyStrike(strike)]);
    }
  }

  get(row: number, col: number): Strike[] {
    const cell = this.#cell(row, col);
    return cell ? copyStrikes(cell.strikes) : [];
  }

  /** The top strike of a cell, shared, for readers that only look. */
  top(row: number, col: number): Strike | undefined {
    const strikes = this.#cell(row, col)?.strikes;
    return strikes ? strikes[strikes.length - 1] : undefined;
  }

  hasContent(row: number, col: number): boolean {
    const cell = this.#cell(row, col);
    return cell !== undefined && cell.strikes.length > 0;
  }

  erase(row: number, col: number): Strike[] {
    if (!this.inRange(row, col)) return [];
    const cell = this.#cell(row, col);
    if (!cell) return [];
    this.#delete(cell);
    return copyStrikes(cell.strikes);
  }

  /** Opens a gap at `from` by moving the row's content one column right within [from, limit). */
  shiftRowRight(row: number, from: number, limit: number): boolean {
    if (!(row >= 0 && row < this.rows)) return false;
    let last = -1;
    for (let c = from; c < limit; c++) {
      if (this.hasContent(row, c)) last = c;
    }
    if (last < 0) return true;
    if (last >= limit - 1) return false;
    for (let c = last; c >= from; c--) {
      const cell = this.#cell(row, c);
      if (!cell || cell.strikes.length === 0) continue;
      this.#delete(cell);
      this.#set(row, c + 1, cell.strikes);
    }
    return true;
  }

  /** Closes up column `from` by moving the content of [from + 1, limit) one column left. */
  shiftRowLeft(row: number, from: number, limit: number): void {
    if (!(row >= 0 && row < this.rows)) return;
    if (from >= limit) return;
    for (let c = from; c <= limit - 2; c++) {
      const next = this.#cell(row, c + 1);
      if (next && next.strikes.length > 0) {
        this.#set(row, c, copyStrikes(next.strikes));
      } else {
        const here = this.#cell(row, c);
        if (here) this.#delete(here);
      }
    }
    const end = this.#cell(row, limit - 1);
    if (end) this.#delete(end);
  }

  entries(): GridEntry[] {
    const out: GridEntry[] = [];
    for (const cell of this.#order) out.push({ row: cell.row, col: cell.col, strikes: copyStrikes(cell.strikes) });
    return out;
  }

  /** Calls `visit` for every filled cell in map order with the cell's own strikes; they must not be changed. */
  forEachCell(visit: (row: number, col: number, strikes: readonly Strike[]) => void): void {
    for (const cell of this.#order) visit(cell.row, cell.col, cell.strikes);
  }

  /** The filled cells of one row, left to right, as copies: what a record of that row's change holds. */
  cellsInRow(row: number): GridEntry[] {
    const line = this.#byRow.get(row);
    if (!line) return [];
    const out: GridEntry[] = [];
    for (const cell of line.values()) if (cell.strikes.length > 0) out.push({ row, col: cell.col, strikes: copyStrikes(cell.strikes) });
    return out.sort((a, b) => a.col - b.col);
  }

  /** Number of filled cells. */
  get size(): number {
    return this.#order.size;
  }

  /** The distinct rows that hold cells, in no particular order. */
  filledRows(): number[] {
    return [...this.#byRow.keys()];
  }

  clone(): PageGrid {
    const copy = new PageGrid(this.cols, this.rows);
    for (const cell of this.#order) copy.#create(cell.row, cell.col, copyStrikes(cell.strikes));
    return copy;
  }

  toJSON(): PageGridJSON {
    return { cols: this.cols, rows: this.rows, cells: this.entries() };
  }

  /** Reads the stored form as it stands: cells outside the size are kept, values are not checked. */
  static fromJSON(json: PageGridJSON): PageGrid {
    const grid = new PageGrid(json.cols, json.rows);
    for (const entry of json.cells) grid.#set(entry.row, entry.col, copyStrikes(entry.strikes));
    return grid;
  }

  #cell(row: number, col: number): Cell | undefined {
    return this.#byRow.get(row)?.get(col);
  }

  #create(row: number, col: number, strikes: Strike[]): void {
    const cell: Cell = { row, col, strikes };
    this.#order.add(cell);
    this.#lineText.delete(row);
    let line = this.#byRow.get(row);
    if (!line) {
      line = new Map();
      this.#byRow.set(row, line);
    }
    line.set(col, cell);
  }

  /** Replaces a cell's strikes in place, or creates the cell at the end of the order. */
  #set(row: number, col: number, strikes: Strike[]): void {
    const cell = this.#cell(row, col);
    if (cell) {
      cell.strikes = strikes;
      this.#lineText.delete(row);
    } else {
      this.#create(row, col, strikes);
    }
  }

  #delete(cell: Cell): void {
    this.#order.delete(cell);
    this.#lineText.delete(cell.row);
    const line = this.#byRow.get(cell.row);
    if (!line) return;
    line.delete(cell.col);
    if (line.size === 0) this.#byRow.delete(cell.row);
  }

  /** Builds the visible text of one row: the top strike of each column, correction as blank. */
  lineText(row: number): string {
    const line = this.#byRow.get(row);
    if (!line) return '';
    const known = this.#lineText.get(row);
    if (known !== undefined) return known;
    const text = this.#buildLineText(line);
    this.#lineText.set(row, text);
    return text;
  }

  #buildLineText(line: Map<number, Cell>): string {
    let text = '';
    let pending = 0;
    for (let c = 0; c < this.cols; c++) {
      const strikes = line.get(c)?.strikes;
      const top = strikes ? strikes[strikes.length - 1] : undefined;
      if (!top || top.color === 'correction') {
        pending++;
        continue;
      }
      // Blanks are written only when a character follows them, which trims the line's end.
      if (pending > 0) {
        text += ' '.repeat(pending);
        pending = 0;
      }
      text += top.char;
    }
    return text.trimEnd();
  }
}

/**
 * The sheet's plain text: one line per whole row, top strikes only, trailing blanks
 * removed. Lines typed between whole rows (one-and-a-half spacing, half platen steps)
 * are text the writer typed too, so each such line is read in its place on the page;
 * the empty whole rows it stands in (those less than one row away from it) are the room
 * that line takes and do not add blank lines of their own.
 */
export function sheetText(grid: PageGrid): string {
  const between: number[] = [];
  for (const row of grid.filledRows()) {
    if (!Number.isInteger(row) && row >= 0 && row < grid.rows && grid.lineText(row) !== '') between.push(row);
  }
  const lines: string[] = [];
  if (between.length === 0) {
    for (let r = 0; r < grid.rows; r++) lines.push(grid.lineText(r));
  } else {
    between.sort((a, b) => a - b);
    let next = 0;
    for (let r = 0; r < grid.rows; r++) {
      while (next < between.length && between[next]! < r) lines.push(grid.lineText(between[next++]!));
      const text = grid.lineText(r);
      if (text === '' && isCoveredByLineBetween(r, between)) continue;
      lines.push(text);
    }
    while (next < between.length) lines.push(grid.lineText(between[next++]!));
  }
  let text = lines.join('\n');
  let end = text.length;
  while (end > 0 && text.charCodeAt(end - 1) === 10) end--;
  if (end !== text.length) text = text.slice(0, end);
  return text;
}

function isCoveredByLineBetween(row: number, between: readonly number[]): boolean {
  for (const b of between) if (Math.abs(b - row) < 1) return true;
  return false;
}
