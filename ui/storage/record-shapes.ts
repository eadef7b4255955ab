import type {
  BookEntry,
  BookRecord,
  CutEntry,
  Desk,
  DeskItem,
  DeskLink,
  Journal,
  JournalEntry,
  LegacyNote,
  LibraryIndex,
  SheetOrder,
  SheetRecord,
  StructureNode,
} from '../model';
import type { GridEntry, PageGridJSON, Strike } from '../core';

// Every record enters the program through one of these checks, so that a damaged or
// hostile file fails where it is read, naming what is wrong, instead of deep inside a
// screen as a TypeError, or as a loop over a billion rows. The checks accept every
// record the program has ever written (older records lack later fields) and change
// nothing: a record that passes is used exactly as it was parsed, so writing it back
// keeps its bytes.

/** What is wrong with a value, with the place inside the record where it was found. */
export class ShapeError extends Error {
  override readonly name = 'ShapeError';
}

export type Shape<T> = (value: unknown, where: string) => T;

/** Bounds of everything whose size comes from a file. Far above what a typed sheet reaches. */
export const Limits = {
  gridCols: 1_000,
  gridRows: 10_000,
  gridCells: 1_000_000,
  strikesPerCell: 10_000,
  cellIndex: 100_000,
  strikeChar: 64,
  id: 200,
  name: 1_000,
  text: 50_000_000,
  list: 1_000_000,
} as const;

// Ids become file names: a sheet is stored as its id + ".json". Only the characters
// of the ids the program makes (and of older books' ids) pass.
const SAFE_ID = /^[A-Za-z0-9][A-Za-z0-9_.-]*$/;

export function isSafeId(value: unknown): value is string {
  return typeof value === 'string' && value.length <= Limits.id && SAFE_ID.test(value) && !value.includes('..');
}

function fail(where: string, what: string): never {
  throw new ShapeError(`${where} ${what}`);
}

function describe(value: unknown): string {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'a list';
  return typeof value === 'string' ? 'text' : typeof value === 'object' ? 'an object' : `${typeof value}`;
}

export function objectAt(value: unknown, where: string): Record<string, unknown> {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) fail(where, `is ${describe(value)}, not an object`);
  return value as Record<string, unknown>;
}

export function textAt(value: unknown, where: string, max: number = Limits.text): string {
  if (typeof value !== 'string') fail(where, `is ${describe(value)}, not text`);
  if (value.length > max) fail(where, `is ${value.length} characters long, more than ${max}`);
  return value;
}

export function numberAt(value: unknown, where: string, min = -Number.MAX_VALUE, max = Number.MAX_VALUE): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) fail(where, `is ${describe(value)}, not a number`);
  if (value < min || value > max) fail(where, `is ${value}, outside ${min} to ${max}`);
  return value;
}

function integerAt(value: unknown, where: string, min: number, max: number): number {
  const n = numberAt(value, where, min, max);
  if (!Number.isInteger(n)) fail(where, `is ${n}, not a whole number`);
  return n;
}

export function booleanAt(value: unknown, where: string): boolean {
  if (typeof value !== 'boolean') fail(where, `is ${describe(value)}, not true or false`);
  return value;
}

export function idAt(value: unknown, where: string): string {
  textAt(value, where, Limits.id);
  if (!isSafeId(value)) fail(where, `is ${JSON.stringify(value)}, not an id`);
  return value as string;
}

export function listAt<T>(value: unknown, where: string, item: Shape<T>, max: number = Limits.list): T[] {
  if (!Array.isArray(value)) fail(where, `is ${describe(value)}, not a list`);
  if (value.length > max) fail(where, `holds ${value.length} entries, more than ${max}`);
  value.forEach((element, i) => item(element, `${where}[${i}]`));
  return value as T[];
}

/** A field that older records may lack: checked only when present (null counts as present where `nullable`). */
function optional<T>(record: Record<string, unknown>, key: string, where: string, shape: Shape<T>, nullable = false): void {
  const value = record[key];
  if (value === undefined || (nullable && value === null)) return;
  shape(value, `${where}.${key}`);
}

function required<T>(record: Record<string, unknown>, key: string, where: string, shape: Shape<T>, nullable = false): void {
  const value = record[key];
  if (nullable && value === null) return;
  if (value === undefined) fail(`${where}.${key}`, 'is missing');
  shape(value, `${where}.${key}`);
}

const anyText: Shape<string> = (value, where) => textAt(value, where);
const anyNumber: Shape<number> = (value, where) => numberAt(value, where);
const nameText: Shape<string> = (value, where) => textAt(value, where, Limits.name);

// ---- the library ---------------------------------------------------------------------

/** A folder name of the workspace root: one name, never a way out of it. */
export function isSafeFolderName(value: unknown): value is string {
  return (
    typeof value === 'string' &&
    value.length > 0 &&
    value.length <= Limits.name &&
    !/[/\\\u0000]/.test(value) &&
    !/^\.+$/.test(value)
  );
}

export const bookEntryShape: Shape<BookEntry> = (value, where) => {
  const entry = objectAt(value, where);
  required(entry, 'id', where, idAt);
  required(entry, 'folderName', where, (v, w) => {
    if (!isSafeFolderName(v)) fail(w, `is ${JSON.stringify(v)}, not a folder name of the workspace`);
    return v;
  });
  optional(entry, 'lastOpened', where, anyNumber);
  return entry as unknown as BookEntry;
};

/** The index as a whole; entries are checked one by one by the caller, which keeps the good ones. */
export const libraryIndexShape: Shape<LibraryIndex> = (value, where) => {
  const index = objectAt(value, where);
  if (!Array.isArray(index.books)) fail(`${where}.books`, 'is missing: no book list');
  return index as unknown as LibraryIndex;
};

// ---- book records -----------------------------------------------------------------

export const bookRecordShape: Shape<BookRecord> = (value, where) => {
  const book = objectAt(value, where);
  required(book, 'id', where, idAt);
  required(book, 'folderName', where, nameText);
  for (const key of ['title', 'status', 'promise', 'preview', 'workingTitle', 'pubTitle', 'author', 'contact']) optional(book, key, where, anyText);
  for (const key of ['createdAt', 'updatedAt', 'manuscriptChars', 'workingNamedAt']) optional(book, key, where, anyNumber);
  optional(book, 'sheetCount', where, (v, w) => integerAt(v, w, 0, Limits.list));
  optional(book, 'pubDate', where, anyNumber, true);
  optional(book, 'spark', where, (v, w) => {
    const spark = objectAt(v, w);
    optional(spark, 'text', w, anyText);
    optional(spark, 'writtenAt', w, anyNumber);
    return spark;
  });
  optional(book, 'lastPlace', where, (v, w) => {
    const place = objectAt(v, w);
    optional(place, 'sceneId', w, anyText, true);
    optional(place, 'sheetId', w, anyText, true);
    optional(place, 'sessionSheetId', w, anyText, true);
    optional(place, 'row', w, anyNumber);
    optional(place, 'col', w, anyNumber);
    return place;
  });
  return book as unknown as BookRecord;
};

const structureNodeShape: Shape<StructureNode> = (value, where) => {
  const node = objectAt(value, where);
  required(node, 'id', where, idAt);
  required(node, 'kind', where, nameText);
  required(node, 'title', where, anyText);
  optional(node, 'intent', where, anyText);
  optional(node, 'change', where, anyText);
  optional(node, 'parentId', where, idAt, true);
  optional(node, 'order', where, anyNumber);
  return node as unknown as StructureNode;
};

export const structureShape: Shape<StructureNode[]> = (value, where) => listAt(value, where, structureNodeShape);

export const sheetOrderShape: Shape<SheetOrder> = (value, where) => {
  const order = objectAt(value, where);
  required(order, 'unsorted', where, (v, w) => listAt(v, w, idAt));
  required(order, 'byScene', where, (v, w) => {
    const byScene = objectAt(v, w);
    for (const [key, ids] of Object.entries(byScene)) listAt(ids, `${w}[${JSON.stringify(key)}]`, idAt);
    return byScene;
  });
  return order as unknown as SheetOrder;
};

/**
 * A field the desk model repairs when the desk opens (a missing text, a position that is
 * not a number, a kind it does not know): checked for size when it has the type the
 * model reads, kept as stored otherwise, so that one odd card never costs the whole desk.
 */
function repairable<T>(record: Record<string, unknown>, key: string, where: string, type: 'string' | 'number', shape: Shape<T>): void {
  if (typeof record[key] === type) shape(record[key], `${where}.${key}`);
}

const deskItemShape: Shape<DeskItem> = (value, where) => {
  const item = objectAt(value, where);
  required(item, 'id', where, idAt);
  repairable(item, 'kind', where, 'string', nameText);
  repairable(item, 'text', where, 'string', anyText);
  for (const key of ['x', 'y', 'rotation', 'createdAt']) repairable(item, key, where, 'number', anyNumber);
  repairable(item, 'color', where, 'string', nameText);
  if (Array.isArray(item.tags)) listAt(item.tags, `${where}.tags`, (v, w) => (typeof v === 'string' ? nameText(v, w) : v));
  repairable(item, 'nearSceneId', where, 'string', anyText);
  optional(item, 'sheetId', where, idAt, true);
  optional(item, 'sheetIds', where, (v, w) => listAt(v, w, idAt));
  return item as unknown as DeskItem;
};

const deskLinkShape: Shape<DeskLink> = (value, where) => {
  const link = objectAt(value, where);
  required(link, 'id', where, anyText);
  required(link, 'fromId', where, anyText);
  required(link, 'toId', where, anyText);
  return link as unknown as DeskLink;
};

export const deskShape: Shape<Desk> = (value, where) => {
  const desk = objectAt(value, where);
  optional(desk, 'items', where, (v, w) => listAt(v, w, deskItemShape));
  optional(desk, 'links', where, (v, w) => listAt(v, w, deskLinkShape));
  return desk as unknown as Desk;
};

const journalEntryShape: Shape<JournalEntry> = (value, where) => {
  const entry = objectAt(value, where);
  required(entry, 'id', where, anyText);
  required(entry, 'createdAt', where, anyNumber);
  required(entry, 'text', where, anyText);
  return entry as unknown as JournalEntry;
};

export const journalShape: Shape<Journal> = (value, where) => {
  const journal = objectAt(value, where);
  required(journal, 'entries', where, (v, w) => listAt(v, w, journalEntryShape));
  return journal as unknown as Journal;
};

export const legacyNoteShape: Shape<LegacyNote> = (value, where) => {
  const note = objectAt(value, where);
  required(note, 'id', where, idAt);
  required(note, 'text', where, anyText);
  optional(note, 'createdAt', where, anyNumber);
  optional(note, 'tags', where, (v, w) => listAt(v, w, nameText));
  return note as unknown as LegacyNote;
};

// ---- sheets ------------------------------------------------------------------------

const strikeShape: Shape<Strike> = (value, where) => {
  const strike = objectAt(value, where);
  required(strike, 'char', where, (v, w) => textAt(v, w, Limits.strikeChar));
  for (const key of ['weight', 'dx', 'dy', 'rot', 'opacity']) optional(strike, key, where, anyNumber);
  optional(strike, 'color', where, nameText);
  return strike as unknown as Strike;
};

// A cell's place is any number the machine can reach: one-and-a-half spacing and half
// turns of the platen put lines between the whole rows (7.5, 0.75), and a margin set
// between two columns once put characters there too. Only the size of the grid is whole.
const cellPlace: Shape<number> = (v, w) => numberAt(v, w, -Limits.cellIndex, Limits.cellIndex);

const gridEntryShape: Shape<GridEntry> = (value, where) => {
  const entry = objectAt(value, where);
  required(entry, 'row', where, cellPlace);
  required(entry, 'col', where, cellPlace);
  required(entry, 'strikes', where, (v, w) => listAt(v, w, strikeShape, Limits.strikesPerCell));
  return entry as unknown as GridEntry;
};

export const pageGridShape: Shape<PageGridJSON> = (value, where) => {
  const grid = objectAt(value, where);
  required(grid, 'cols', where, (v, w) => integerAt(v, w, 1, Limits.gridCols));
  required(grid, 'rows', where, (v, w) => integerAt(v, w, 1, Limits.gridRows));
  required(grid, 'cells', where, (v, w) => listAt(v, w, gridEntryShape, Limits.gridCells));
  return grid as unknown as PageGridJSON;
};

export const sheetRecordShape: Shape<SheetRecord> = (value, where) => {
  const sheet = objectAt(value, where);
  required(sheet, 'id', where, idAt);
  required(sheet, 'createdAt', where, anyNumber);
  optional(sheet, 'completedAt', where, anyNumber, true);
  optional(sheet, 'ejectedAt', where, anyNumber, true);
  required(sheet, 'sheet', where, pageGridShape);
  optional(sheet, 'machine', where, objectAt, true);
  optional(sheet, 'sceneId', where, anyText, true);
  optional(sheet, 'variantOf', where, anyText, true);
  optional(sheet, 'stackId', where, anyText, true);
  return sheet as unknown as SheetRecord;
};

export const cutEntryShape: Shape<CutEntry> = (value, where) => {
  const entry = objectAt(value, where);
  required(entry, 'id', where, idAt);
  required(entry, 'kind', where, nameText);
  required(entry, 'cutAt', where, anyNumber);
  optional(entry, 'origin', where, nameText);
  optional(entry, 'position', where, anyNumber);
  required(entry, 'payload', where, (v, w) => {
    if (entry.kind === 'sheet') return sheetRecordShape(v, w);
    if (entry.kind === 'sticker') return deskItemShape(v, w);
    if (entry.kind === 'note') return legacyNoteShape(v, w);
    // A kind this version does not know (a later version's, or another tool's) is kept as
    // stored: the entry stays listed, and nothing restores what it cannot read.
    return objectAt(v, w);
  });
  return entry as unknown as CutEntry;
};

/** An object whose every value passes `shape`: the checksum index's files, the sync index's paths. */
export function mapAt<T>(value: unknown, where: string, shape: Shape<T>): Record<string, T> {
  const map = objectAt(value, where);
  for (const [key, element] of Object.entries(map)) shape(element, `${where}[${JSON.stringify(key)}]`);
  return map as Record<string, T>;
}

/** Parses a record's text and checks its shape; a failure says which of the two went wrong. */
export function parseShaped<T>(text: string, shape: Shape<T>, where = 'the record'): T {
  return shape(JSON.parse(text) as unknown, where);
}
