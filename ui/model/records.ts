import { DEFAULT_SHEET_ROWS, SHEET_COLS, type MachineSnapshot, type PageGridJSON } from '../core';
import { newId } from './ids';

export const LIBRARY_FORMAT = 5;
export const PAPER_COLOR = '#e8dcc4';
export const STICKER_COLORS = ['#f5e6a8', '#f5c4d4', '#a8d4f0', '#b8e0c4', '#e8dcc8'] as const;

export interface LibraryIndex {
  format: number;
  books: BookEntry[];
  lastBookId: string | null;
}

export interface BookEntry {
  id: string;
  folderName: string;
  lastOpened: number;
}

export type BookStatus = 'book' | 'shelved' | 'spark';

export interface Spark {
  text: string;
  writtenAt: number;
}

export type PlaceMode = 'scene' | 'probe';

export interface LastPlace {
  sceneId: string | null;
  sheetId: string | null;
  row: number;
  col: number;
  mode: PlaceMode;
  /**
   * The one sheet the session in the machine has ejected so far, while its sheets form no
   * stack yet: a restart reads it to go on with that session, whose next eject then stacks
   * both. Absent otherwise; builds that do not know it drop it at the next entry.
   */
  sessionSheetId?: string | null;
}

export interface BookRecord {
  id: string;
  folderName: string;
  title: string;
  status: BookStatus;
  spark: Spark;
  promise: string;
  lastPlace: LastPlace;
  createdAt: number;
  updatedAt: number;
  preview: string;
  sheetCount: number;
  manuscriptChars?: number;
  workingTitle?: string;
  workingNamedAt?: number;
  pubTitle?: string;
  pubDate?: number | null;
  /** The name the book goes out under; the manuscript's byline and every export's author. */
  author?: string;
  /** The lines a manuscript's title page gives for reaching the author (address, telephone, e-mail), one per line. */
  contact?: string;
}

export type StructureKind = 'part' | 'scene' | 'gap';

export interface StructureNode {
  id: string;
  kind: StructureKind;
  title: string;
  intent: string;
  change: string;
  parentId: string | null;
  order: number;
}

export interface SheetOrder {
  byScene: Record<string, string[]>;
  unsorted: string[];
}

export interface SheetRecord {
  id: string;
  createdAt: number;
  completedAt: number | null;
  sheet: PageGridJSON;
  machine: MachineSnapshot | null;
  sceneId: string | null;
  variantOf: string | null;
  ejectedAt: number | null;
  stackId?: string | null;
}

export type DeskItemKind = 'sticker' | 'paper';
export type DeskSide = 'n' | 'e' | 's' | 'w';
export const DESK_SIDES: readonly DeskSide[] = ['n', 'e', 's', 'w'];

export interface DeskItem {
  id: string;
  kind: DeskItemKind;
  x: number;
  y: number;
  rotation: number;
  color: string;
  text: string;
  tags: string[];
  nearSceneId: string | null;
  sheetId: string | null;
  sheetIds?: string[];
  createdAt: number;
}

export interface DeskLink {
  id: string;
  fromId: string;
  toId: string;
  fromSide: DeskSide;
  toSide: DeskSide;
}

export interface Desk {
  items: DeskItem[];
  links: DeskLink[];
}

export interface JournalEntry {
  id: string;
  createdAt: number;
  text: string;
}

export interface Journal {
  entries: JournalEntry[];
}

export interface LegacyNote {
  id: string;
  kind: string;
  sheetId?: string | null;
  text: string;
  tags: string[];
  nearSceneId: string | null;
  createdAt: number;
}

export type CutOrigin = 'Desk' | 'Structure' | 'Unsorted';

interface CutEntryBase {
  id: string;
  origin: CutOrigin;
  cutAt: number;
  /**
   * Where a sheet stood among the sheets removed with it (they share `cutAt`), so that
   * they come back in their order. Entries of older versions have none.
   */
  position?: number;
}

export interface SheetCutEntry extends CutEntryBase {
  kind: 'sheet';
  payload: SheetRecord;
}

export interface StickerCutEntry extends CutEntryBase {
  kind: 'sticker';
  payload: DeskItem;
}

/** Removed notes of older books; they are read and shown, never made. */
export interface NoteCutEntry extends CutEntryBase {
  kind: 'note';
  payload: LegacyNote;
}

export type CutEntry = SheetCutEntry | StickerCutEntry | NoteCutEntry;

export interface OpenBook {
  entry: BookEntry;
  book: BookRecord;
  structure: StructureNode[];
  order: SheetOrder;
  desk: Desk;
  journal: Journal;
}

export type SheetGroup =
  | { kind: 'stack'; stackId: string; sheetIds: string[] }
  | { kind: 'single'; sheetIds: string[] };

export interface BookStats {
  startedAt: number;
  lastSessionAt: number;
  pageCount: number;
  authorPages: number;
  charCount: number;
  authorSheets: number;
  statusLabel: string;
}

// The factories below fix the key order of new records, which is the order their
// JSON files are written in.

export function newLibraryIndex(): LibraryIndex {
  return { format: LIBRARY_FORMAT, books: [], lastBookId: null };
}

export function newBookEntry(id: string, folderName: string, now: number = Date.now()): BookEntry {
  return { id, folderName, lastOpened: now };
}

export function newLastPlace(): LastPlace {
  return { sceneId: null, sheetId: null, row: 6, col: 10, mode: 'scene' };
}

export function newBookRecord(folderName: string, title: string, now: number = Date.now()): BookRecord {
  return {
    id: newId(),
    folderName,
    title: title.trim(),
    status: 'book',
    spark: { text: '', writtenAt: now },
    promise: '',
    lastPlace: newLastPlace(),
    createdAt: now,
    updatedAt: now,
    preview: '',
    sheetCount: 0,
  };
}

export function newSheetOrder(): SheetOrder {
  return { byScene: {}, unsorted: [] };
}

export function emptySheetGrid(cols: number = SHEET_COLS, rows: number = DEFAULT_SHEET_ROWS): PageGridJSON {
  return { cols, rows, cells: [] };
}

/**
 * A blank sheet. Sheets made on the desk take the default size; every other
 * blank sheet passes the size of the grid in the machine.
 */
export function newSheetRecord(
  size: { cols: number; rows: number } = { cols: SHEET_COLS, rows: DEFAULT_SHEET_ROWS },
  now: number = Date.now(),
): SheetRecord {
  return {
    id: newId(),
    createdAt: now,
    completedAt: null,
    sheet: emptySheetGrid(size.cols, size.rows),
    machine: null,
    sceneId: null,
    variantOf: null,
    ejectedAt: null,
    stackId: null,
  };
}

export function emptyDesk(): Desk {
  return { items: [], links: [] };
}

export function emptyJournal(): Journal {
  return { entries: [] };
}

export function newJournalEntry(text: string, now: number = Date.now()): JournalEntry {
  return { id: newId(), createdAt: now, text };
}

/** A removed sheet leaves its stack and counts as finished from the moment it was removed. */
export function newSheetCutEntry(sheet: SheetRecord, origin: CutOrigin, cutAt: number = Date.now(), position = 0): SheetCutEntry {
  return {
    id: newId(),
    kind: 'sheet',
    origin,
    cutAt,
    position,
    payload: { ...structuredClone(sheet), completedAt: sheet.completedAt ?? cutAt, stackId: null },
  };
}

/** The order of removed items: newest removal first; the sheets of one removal in the order they stood. */
export function compareCutEntries(a: Pick<CutEntry, 'cutAt' | 'position'>, b: Pick<CutEntry, 'cutAt' | 'position'>): number {
  return (Number(b.cutAt) || 0) - (Number(a.cutAt) || 0) || (Number(a.position) || 0) - (Number(b.position) || 0);
}

export function newStickerCutEntry(item: DeskItem, origin: CutOrigin, cutAt: number = Date.now()): StickerCutEntry {
  return { id: newId(), kind: 'sticker', origin, cutAt, payload: structuredClone(item) };
}

/** The sheets a desk item stands for, in reading order. */
export function deskSheetIds(item: DeskItem): string[] {
  if (item.kind !== 'paper') return [];
  if (item.sheetIds && item.sheetIds.length > 1) return [...item.sheetIds];
  return item.sheetId ? [item.sheetId] : [];
}
