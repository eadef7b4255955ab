// The lines of a book's keystroke log and how a log left by a crash is brought onto the
// sheet it was written for. Each change line carries what the cells it changed now hold
// (and the whole content of rows whose cells moved), not the keys, so that applying a
// line twice gives what applying it once gives, and the log can be cut short or merged
// without losing meaning. Every line names
// its sheet and the hash of the sheet's record file it applies on top of; a fold line,
// written just before the record of a save replaces the old one, says which record holds
// the changes up to it.
import type { GridEntry, MachineSnapshot } from '../core';
import type { SheetRecord } from '../model';

/** The carriage and the machine as they stood: all of a snapshot but its sheet. */
export type MachineState = Omit<MachineSnapshot, 'sheet'>;

/** One row of the sheet as it now reads: its filled cells, left to right (none for a row emptied). */
export interface RowCells {
  row: number;
  cells: GridEntry[];
}

/** What changed on the sheet in the machine since the last line. */
export interface KeystrokeChange {
  /** Rows whose cells moved (an insertion or deletion in the line), whole. */
  rows: RowCells[];
  /** Single cells as they now read; no strikes for a cell emptied. */
  cells?: GridEntry[];
  /** The machine after the change; absent when the sheet had left the machine meanwhile. */
  machine?: MachineState;
}

export interface ChangeLine extends KeystrokeChange {
  sheet: string;
  /** Hash of the sheet record file the change applies on top of; null when the sheet had no record yet. */
  base: string | null;
  seq: number;
  at: number;
}

export interface FoldLine {
  sheet: string;
  base: string | null;
  /** Changes of this sheet up to this number are in the record whose file hashes to `fold`. */
  seq: number;
  fold: string;
}

export type LogLine = ChangeLine | FoldLine;

export function isFold(line: LogLine): line is FoldLine {
  return 'fold' in line;
}

export function encodeLine(line: LogLine): string {
  return `${JSON.stringify(line)}\n`;
}

function isLogLine(value: unknown): value is LogLine {
  if (typeof value !== 'object' || value === null) return false;
  const line = value as Record<string, unknown>;
  if (typeof line.sheet !== 'string' || typeof line.seq !== 'number' || !(line.base === null || typeof line.base === 'string')) return false;
  if ('fold' in line) return typeof line.fold === 'string';
  const isCell = (cell: unknown) => typeof cell === 'object' && cell !== null && typeof (cell as GridEntry).row === 'number' && typeof (cell as GridEntry).col === 'number' && Array.isArray((cell as GridEntry).strikes);
  const rowsOk = Array.isArray(line.rows) && line.rows.every((row) => typeof row === 'object' && row !== null && typeof row.row === 'number' && Array.isArray(row.cells) && row.cells.every(isCell));
  return rowsOk && (line.cells === undefined || (Array.isArray(line.cells) && line.cells.every(isCell)));
}

/**
 * The whole lines of a log's text. A line cut off by a crash (the last one, as appends
 * only ever add at the end) or one that is not a line of this log is left out.
 */
export function parseLog(text: string): { lines: LogLine[]; torn: number } {
  const lines: LogLine[] = [];
  let torn = 0;
  for (const raw of text.split('\n')) {
    if (raw.trim() === '') continue;
    try {
      const value: unknown = JSON.parse(raw);
      if (isLogLine(value)) lines.push(value);
      else torn++;
    } catch {
      torn++;
    }
  }
  return { lines, torn };
}

/** The record of a sheet as stored now, with the hash of its file; null when the sheet has no record. */
export interface StoredSheet {
  record: SheetRecord;
  hash: string;
}

export type Replay =
  /** The log holds typing the record lacks: the record with it brought in. */
  | { kind: 'newer'; sheetId: string; record: SheetRecord }
  /** Everything the log holds is in the record already. */
  | { kind: 'older'; sheetId: string }
  /** The log was not written on top of the sheet's record as it is now (or the sheet is gone): nothing of it can be placed safely. */
  | { kind: 'foreign'; sheetId: string; why: string };

/** The lines of each sheet, in the order the sheets first appear. */
export function linesBySheet(lines: readonly LogLine[]): Map<string, LogLine[]> {
  const bySheet = new Map<string, LogLine[]>();
  for (const line of lines) {
    const list = bySheet.get(line.sheet);
    if (list) list.push(line);
    else bySheet.set(line.sheet, [line]);
  }
  return bySheet;
}

/** The change lines that apply on top of the stored record, or null when none of the log was written on top of it. */
function changesOnTop(lines: readonly LogLine[], hash: string): ChangeLine[] | null {
  const changes = lines.filter((line): line is ChangeLine => !isFold(line));
  let lastFold: FoldLine | null = null;
  for (const line of lines) if (isFold(line) && line.fold === hash) lastFold = line;
  // the record is the one a save wrote after its fold line: what came after that line is on top of it
  if (lastFold) return changes.filter((line) => line.seq > lastFold.seq);
  // the record is the one the lines were written on; a fold line of a save that never
  // reached the disk changes nothing
  if (changes.some((line) => line.base === hash)) return changes.filter((line) => line.base === hash);
  return null;
}

function sameCells(a: readonly GridEntry[], b: readonly GridEntry[]): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/** A change's rows and cells laid onto rows of cells by column; `rowOf` gives a row not yet laid. */
function layChange(rows: Map<number, Map<number, GridEntry>>, change: KeystrokeChange, rowOf: (row: number) => Map<number, GridEntry>): void {
  for (const row of change.rows) rows.set(row.row, new Map(row.cells.map((cell) => [cell.col, cell])));
  for (const cell of change.cells ?? []) {
    let line = rows.get(cell.row);
    if (!line) {
      line = rowOf(cell.row);
      rows.set(cell.row, line);
    }
    if (cell.strikes.length > 0) line.set(cell.col, cell);
    else line.delete(cell.col);
  }
}

function byColumn(line: Map<number, GridEntry>): GridEntry[] {
  return [...line.values()].sort((a, b) => a.col - b.col);
}

/** Brings the rows and cells of the changes, in order, onto the record; null when nothing differs. */
export function applyChanges(record: SheetRecord, changes: readonly ChangeLine[]): SheetRecord | null {
  const before = new Map<number, GridEntry[]>();
  for (const cell of record.sheet.cells) {
    const list = before.get(cell.row);
    if (list) list.push(cell);
    else before.set(cell.row, [cell]);
  }
  const laid = new Map<number, Map<number, GridEntry>>();
  let machine: MachineState | undefined;
  for (const change of changes) {
    layChange(laid, change, (row) => new Map((before.get(row) ?? []).map((cell) => [cell.col, cell])));
    if (change.machine) machine = change.machine;
  }
  const rows = new Map([...laid].map(([row, line]) => [row, byColumn(line)]));
  const changedRows = [...rows].filter(([row, cells]) => {
    const stored = [...(before.get(row) ?? [])].sort((a, b) => a.col - b.col);
    return !sameCells(stored, cells);
  });
  const stored = record.machine;
  const moved = machine !== undefined && (!stored || (Object.keys(machine) as (keyof MachineState)[]).some((key) => machine[key] !== stored[key]));
  if (changedRows.length === 0 && !moved) return null;
  const replaced = new Set(changedRows.map(([row]) => row));
  const cells = record.sheet.cells.filter((cell) => !replaced.has(cell.row));
  for (const [, rowCells] of changedRows.sort((a, b) => a[0] - b[0])) cells.push(...rowCells);
  const sheet = { ...record.sheet, cells };
  const base: MachineState | null = machine ?? (stored ? withoutSheet(stored) : null);
  return { ...record, sheet, machine: base ? { ...base, sheet } : null };
}

function withoutSheet(snapshot: MachineSnapshot): MachineState {
  const { sheet: _sheet, ...state } = snapshot;
  return state;
}

/** What the log's lines of one sheet mean for the sheet's stored record. */
export function replaySheet(sheetId: string, lines: readonly LogLine[], stored: StoredSheet | null): Replay {
  if (!stored) return { kind: 'foreign', sheetId, why: 'its sheet is not in the book' };
  const changes = changesOnTop(lines, stored.hash);
  if (!changes) return { kind: 'foreign', sheetId, why: "it was not written on top of the sheet's saved record" };
  const record = applyChanges(stored.record, changes);
  return record ? { kind: 'newer', sheetId, record } : { kind: 'older', sheetId };
}

/**
 * The change lines of each sheet merged into one (the rows' last content, the last
 * machine), so that a log that no save folds for a long time stays as large as the rows
 * it touched. Fold lines are dropped: the lines kept all lie on top of one record.
 */
export function mergeChanges(lines: readonly LogLine[]): ChangeLine[] {
  const merged: ChangeLine[] = [];
  for (const [, sheetLines] of linesBySheet(lines)) {
    const changes = sheetLines.filter((line): line is ChangeLine => !isFold(line));
    if (changes.length === 0) continue;
    // whole rows stay whole; cells of rows never given whole stay single cells
    const whole = new Set<number>();
    const laid = new Map<number, Map<number, GridEntry>>();
    const emptied = new Map<number, Set<number>>();
    let machine: MachineState | undefined;
    for (const change of changes) {
      for (const row of change.rows) {
        whole.add(row.row);
        emptied.delete(row.row);
      }
      for (const cell of change.cells ?? []) {
        if (whole.has(cell.row) || cell.strikes.length > 0) emptied.get(cell.row)?.delete(cell.col);
        else emptied.set(cell.row, (emptied.get(cell.row) ?? new Set()).add(cell.col));
      }
      layChange(laid, change, () => new Map());
      if (change.machine) machine = change.machine;
    }
    const rows: RowCells[] = [];
    const cells: GridEntry[] = [];
    for (const [row, line] of laid) {
      if (whole.has(row)) rows.push({ row, cells: byColumn(line) });
      else cells.push(...byColumn(line), ...[...(emptied.get(row) ?? [])].map((col) => ({ row, col, strikes: [] })));
    }
    const last = changes[changes.length - 1]!;
    const line: ChangeLine = { sheet: last.sheet, base: last.base, seq: last.seq, at: last.at, rows };
    if (cells.length > 0) line.cells = cells;
    if (machine) line.machine = machine;
    merged.push(line);
  }
  return merged;
}
