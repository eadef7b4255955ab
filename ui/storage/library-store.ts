import {
  deskFromNotes,
  emptyDesk,
  newId,
  newBookRecord,
  newLibraryIndex,
  normalizeLink,
  parseJournalMarkdown,
  uniqueFolderName,
  updateBookSummaryFromTexts,
  withRotation,
  type BookEntry,
  type BookRecord,
  type CutEntry,
  type Desk,
  type Journal,
  type LegacyNote,
  type LibraryIndex,
  type OpenBook,
  type SheetOrder,
  type SheetRecord,
  type StructureNode,
} from '../books/model';
import { archiveBook } from './archive';
import type { StorageBackend } from './backend';
import { exportForGit } from './git-export';
import { shortHash } from './hashing';
import { clearPending, detectUnfinishedSave, forgetHousekeeping, markPending, moveToTrash, saveRevision, trackedWrite } from './housekeeping';
import { encodeRecord } from './json-encoding';
import { bookDirectories, bookRel, BookPaths, dataPath, LIBRARY_FILE, RecordFiles } from './layout';
import { mirrorSheetText, sheetFacts, textOfSheet, type MirrorSheet, type SheetFacts } from './mirror-format';
import { importExternalEdits, stripFrontMatter } from './mirror-import';
import { readMdSync } from './mirror-sync-index';
import { recordMirrorSync, writeMarkdownMirror } from './mirror-write';
import { persistError } from './persist-error';
import { namesIn, presentAt, readAhead } from './read-ahead';
import { paginateText } from './text-layout';
import { openStorageBackend } from './workspace-access';

export const DEBOUNCE_MS = 1000;
export const PERIODIC_FLUSH_MS = 5000;
const SEARCH_LIMIT = 40;

export type StoreErrorCallback = (error: unknown) => void;
export type PersistCallback = () => Promise<void>;

export interface BookListing {
  entry: BookEntry;
  book: BookRecord;
}

export interface SearchHit {
  bookId: string;
  bookTitle: string;
  kind: 'spark' | 'note' | 'scene' | 'sheet';
  label: 'Title page' | 'Desk' | 'Part' | 'Scene' | 'Sheet';
  snippet: string;
  sceneId?: string;
}

export interface LibraryStoreOptions {
  /** Where the loss of window focus is heard; the window itself unless given. */
  focusTarget?: EventTarget | null;
}

function emptyOrder(): SheetOrder {
  return { byScene: {}, unsorted: [] };
}

function newestFirst<T extends { createdAt: number }>(items: readonly T[]): T[] {
  return [...items].sort((a, b) => b.createdAt - a.createdAt);
}

/** Unsorted first, then each chapter in key order; every id once, where it first occurs. */
function filedSheetIds(order: SheetOrder): string[] {
  return [...new Set([...order.unsorted, ...Object.values(order.byScene).flat()])];
}

export function twRel(folder: string, ...names: string[]): string {
  return dataPath(folder, ...names);
}

const UNSAFE_FILE_CHARS = /[<>:"/\\|?*]/g;
const LIBRARY_QUEUE = '\u0000library';

/**
 * The sheets of one book as this store last read or wrote them, as facts and text: what
 * the mirror and search need, a small part of a record. Reading a book's sheets is most
 * of the cost of an automatic save and of a search; a sheet the store wrote itself or
 * read in this run needs no second reading. A read that overlapped a write of the book's
 * sheets may hold either text, so it is kept only when no write ran meanwhile.
 */
interface KnownSheets {
  sheets: Map<string, SheetFacts>;
  /** Sheet writes running now. */
  writing: number;
  /** Sheet writes started or ended so far. */
  changes: number;
}

/** Facts of a record, or nothing when its grid cannot be read (it then fails where it is used, as before). */
function factsOf(record: SheetRecord, text?: string): SheetFacts | null {
  try {
    return sheetFacts(record, text ?? textOfSheet(record));
  } catch {
    return null;
  }
}

/**
 * The one object through which the interface reads and writes the workspace. Every
 * operation that writes a book runs in that book's queue, one after the other, so a
 * sheet saved from the typewriter and an automatic save of the same book never mix
 * their files or their housekeeping entries. Operations call each other only through
 * the *Now methods, which assume the queue is held.
 */
export class LibraryStore {
  index: LibraryIndex = newLibraryIndex();
  debounce: ReturnType<typeof setTimeout> | null = null;
  dirty = false;
  persist: PersistCallback | null = null;
  flushPromise: Promise<void> | null = null;
  activeBookFolder: string | null = null;
  gitMarkdownExport = false;

  private periodic: ReturnType<typeof setInterval> | null = null;
  private readonly known = new Map<string, KnownSheets>();
  private savingFolder: string | null = null;
  private readonly queues = new Map<string, Promise<unknown>>();
  private readonly focusTarget: EventTarget | null;
  private readonly onBlur = () => {
    this.flushQuietly();
  };

  constructor(
    readonly fs: StorageBackend,
    readonly onError: StoreErrorCallback,
    options: LibraryStoreOptions = {},
  ) {
    this.focusTarget = options.focusTarget !== undefined ? options.focusTarget : typeof window !== 'undefined' ? window : null;
  }

  static async open(root: string, onError: StoreErrorCallback, options: LibraryStoreOptions = {}): Promise<LibraryStore> {
    return LibraryStore.openWith(await openStorageBackend(root), onError, options);
  }

  static async openWith(fs: StorageBackend, onError: StoreErrorCallback, options: LibraryStoreOptions = {}): Promise<LibraryStore> {
    const store = new LibraryStore(fs, onError, options);
    await store.init();
    return store;
  }

  /** Stops the timers and the focus handler; the controller calls it when it drops the store. */
  close(): void {
    if (this.debounce) clearTimeout(this.debounce);
    if (this.periodic) clearInterval(this.periodic);
    this.debounce = null;
    this.periodic = null;
    this.focusTarget?.removeEventListener('blur', this.onBlur);
    this.known.clear();
    forgetHousekeeping(this.fs);
  }

  /**
   * Drops what the store knows of a book's files, so that they are read from disk again:
   * when the writer opens the book (it may have been changed outside meanwhile), when
   * its folder moves, and when files are copied in without the store's own writes.
   */
  private forgetBook(folder: string): void {
    this.known.delete(folder);
    forgetHousekeeping(this.fs, folder);
  }

  private knownSheets(folder: string): KnownSheets {
    let known = this.known.get(folder);
    if (!known) {
      known = { sheets: new Map(), writing: 0, changes: 0 };
      this.known.set(folder, known);
    }
    return known;
  }

  /** Keeps a sheet read from disk, unless the book was forgotten or a sheet write ran since `since`. */
  private rememberRead(folder: string, known: KnownSheets, since: number | null, id: string, facts: SheetFacts | null): void {
    if (facts && since !== null && known.changes === since && known.writing === 0 && this.known.get(folder) === known) known.sheets.set(id, facts);
  }

  // ---- queue and JSON files -------------------------------------------------------

  private serial<T>(key: string, operation: () => Promise<T>): Promise<T> {
    const previous = this.queues.get(key) ?? Promise.resolve();
    const run = previous.then(operation, operation);
    const settled = run.catch(() => undefined);
    this.queues.set(key, settled);
    void settled.then(() => {
      if (this.queues.get(key) === settled) this.queues.delete(key);
    });
    return run;
  }

  private async writeJson(path: string, value: unknown, kind: 'json' | 'sheet' = 'json'): Promise<void> {
    const text = encodeRecord(value);
    if (!path.includes('/')) return this.fs.write(path, text);
    await trackedWrite(this.fs, path.slice(0, path.indexOf('/')), path, text, kind);
  }

  private async readJsonRequired<T>(path: string): Promise<T> {
    return this.parseJson<T>(path, await this.readText(path, this.fs.read(path)));
  }

  private async readText(path: string, reading: Promise<string>): Promise<string> {
    try {
      return await reading;
    } catch (failure) {
      throw persistError(path, failure, { human: 'could not read the file' });
    }
  }

  private parseJson<T>(path: string, text: string): T {
    try {
      return JSON.parse(text) as T;
    } catch (failure) {
      throw persistError(path, failure, { human: 'file is corrupt and is not valid JSON' });
    }
  }

  private async readJson<T>(path: string, fallback: T): Promise<T> {
    if (!(await this.fs.exists(path))) return fallback;
    return this.readJsonRequired<T>(path);
  }

  // ---- library index ----------------------------------------------------------------

  async init(): Promise<void> {
    if (await this.fs.exists(LIBRARY_FILE)) {
      const index = await this.readJsonRequired<LibraryIndex>(LIBRARY_FILE);
      if (!index || !Array.isArray(index.books)) {
        throw persistError(LIBRARY_FILE, undefined, { human: 'library.json is corrupt: no book list' });
      }
      index.format = 5;
      this.index = index;
      return;
    }
    this.index = newLibraryIndex();
    await this.saveIndex();
  }

  private saveIndex(): Promise<void> {
    this.index.format = 5;
    return this.serial(LIBRARY_QUEUE, () => this.writeJson(LIBRARY_FILE, this.index));
  }

  /**
   * Folders already in the workspace, listed or not: a new or renamed book must never
   * move into one, or it would write over records that are not its own.
   */
  private async rootFolderNames(): Promise<string[]> {
    return (await this.fs.list('')).filter((entry) => entry.is_dir).map((entry) => entry.name);
  }

  private entryOf(id: string): BookEntry | undefined {
    return this.index.books.find((entry) => entry.id === id);
  }

  // ---- books --------------------------------------------------------------------------

  async loadBookMeta(id: string): Promise<BookRecord | null> {
    const entry = this.entryOf(id);
    if (!entry) return null;
    try {
      const folder = entry.folderName;
      return await this.serial(folder, async () => {
        await this.maybeMigrateBookNow(folder);
        return this.readJson<BookRecord | null>(twRel(folder, RecordFiles.project), null);
      });
    } catch (failure) {
      this.onError(failure);
      return null;
    }
  }

  loadBook(id: string): Promise<OpenBook | null> {
    return this.loadBookWith(id, true);
  }

  /** `afresh`: the writer opens the book, so nothing the store knew of its files is trusted. */
  private async loadBookWith(id: string, afresh: boolean): Promise<OpenBook | null> {
    const entry = this.entryOf(id);
    if (!entry) return null;
    const folder = entry.folderName;
    return this.serial(folder, async () => {
      if (afresh) this.forgetBook(folder);
      await this.maybeMigrateBookNow(folder);
      const book = await this.readJson<BookRecord | null>(twRel(folder, RecordFiles.project), null);
      if (!book) return null;
      const structure = await this.readStructure(folder);
      let order = await this.readOrder(folder);
      const notes = await this.loadNotesNow(folder);
      const desk = await this.loadDeskNow(folder, notes);
      const journal = await this.loadJournalNow(folder);
      this.activeBookFolder = folder;
      // a save of this very book that is running now is not an interrupted one
      if (this.savingFolder !== folder && (await detectUnfinishedSave(this.fs, folder))) {
        this.onError(`${folder}: unfinished save — check .clattern/checksums.json and history/ops.jsonl`);
      }
      let filedMore = false;
      const edits = await importExternalEdits(
        this.fs,
        folder,
        (sheetId) => this.loadSheet(folder, sheetId),
        (sheet) => this.saveSheetNow(folder, sheet, false),
        async (edited, overflow) => {
          filedMore = true;
          await this.fileAfterNow(folder, edited, overflow);
        },
      );
      if (edits.conflicts.length > 0) {
        this.onError(`Obsidian conflict: ${edits.conflicts.length} file(s) in .clattern/conflicts/`);
      }
      if (filedMore) order = await this.readOrder(folder);
      return { entry, book, structure, order, desk, journal };
    });
  }

  private async readStructure(folder: string): Promise<StructureNode[]> {
    return (await this.readJson<StructureNode[] | null>(twRel(folder, RecordFiles.structure), [])) ?? [];
  }

  private async readOrder(folder: string): Promise<SheetOrder> {
    return (await this.readJson<SheetOrder | null>(twRel(folder, RecordFiles.order), emptyOrder())) ?? emptyOrder();
  }

  /** Sheets that did not fit on an edited sheet go right after it, in its list. */
  private async fileAfterNow(folder: string, edited: SheetRecord, overflow: SheetRecord[]): Promise<void> {
    for (const sheet of overflow) await this.saveSheetNow(folder, sheet, false);
    const order = await this.readOrder(folder);
    const ids = overflow.map((sheet) => sheet.id);
    const lists = [order.unsorted, ...Object.values(order.byScene)];
    const holder = lists.find((list) => list.includes(edited.id));
    if (holder) holder.splice(holder.indexOf(edited.id) + 1, 0, ...ids);
    else order.unsorted.push(...ids);
    await this.writeJson(twRel(folder, RecordFiles.order), order);
  }

  async createBook(title: string): Promise<BookRecord> {
    const trimmed = title.trim();
    if (trimmed === '') throw persistError('', undefined, { human: 'Enter a book title' });
    const folder = uniqueFolderName(trimmed, [...this.index.books.map((entry) => entry.folderName), ...(await this.rootFolderNames())]);
    const book = newBookRecord(folder, trimmed);
    // the entry is taken at once, so a second book created meanwhile gets another folder
    this.index.books.push({ id: book.id, folderName: folder, lastOpened: Date.now() });
    try {
      await this.serial(folder, async () => {
        this.forgetBook(folder);
        await this.ensureBookDirs(folder);
        await this.writeJson(twRel(folder, RecordFiles.project), book);
        await this.writeJson(twRel(folder, RecordFiles.structure), []);
        await this.writeJson(twRel(folder, RecordFiles.order), emptyOrder());
        await this.writeJson(twRel(folder, RecordFiles.desk), emptyDesk());
        await this.writeJson(twRel(folder, RecordFiles.journal), { entries: [] });
        await this.writeMirrorsNow(folder);
      });
    } catch (failure) {
      this.index.books = this.index.books.filter((entry) => entry.id !== book.id);
      throw failure;
    }
    const entry = this.entryOf(book.id)!;
    entry.lastOpened = Date.now();
    this.index.lastBookId = book.id;
    await this.saveIndex();
    return book;
  }

  async renameBookFolder(book: BookRecord, title: string): Promise<BookRecord> {
    const trimmed = title.trim();
    if (trimmed === '') throw persistError('', undefined, { human: 'Enter a book title' });
    await this.flush();
    const entry = this.entryOf(book.id);
    const others = [...this.index.books.filter((other) => other.id !== book.id).map((other) => other.folderName), ...(await this.rootFolderNames())].filter(
      (name) => name !== book.folderName,
    );
    const newFolder = uniqueFolderName(trimmed, others);
    const oldFolder = book.folderName;
    if (newFolder !== oldFolder) {
      await this.serial(oldFolder, async () => {
        this.forgetBook(oldFolder);
        this.forgetBook(newFolder);
        if (await this.fs.exists(oldFolder)) await this.fs.rename(oldFolder, newFolder);
        else await this.ensureBookDirs(newFolder);
      });
      if (entry) entry.folderName = newFolder;
      if (this.activeBookFolder === oldFolder) this.activeBookFolder = newFolder;
      book.folderName = newFolder;
      await this.saveIndex();
    }
    book.title = trimmed;
    book.status = 'book';
    await this.saveBook(book);
    return book;
  }

  saveBook(book: BookRecord, mirror = true): Promise<void> {
    return this.serial(book.folderName, () => this.saveBookNow(book, mirror));
  }

  private async saveBookNow(book: BookRecord, mirror: boolean): Promise<void> {
    book.updatedAt = Date.now();
    await this.writeJson(twRel(book.folderName, RecordFiles.project), book);
    const entry = this.entryOf(book.id);
    if (entry) {
      entry.folderName = book.folderName;
      entry.lastOpened = Date.now();
      this.index.lastBookId = book.id;
      await this.saveIndex();
    }
    if (mirror) await this.writeMirrorsNow(book.folderName);
  }

  private saveRecord(folder: string, file: string, value: unknown, mirror: boolean): Promise<void> {
    return this.serial(folder, async () => {
      await this.writeJson(twRel(folder, file), value);
      if (mirror) await this.writeMirrorsNow(folder);
    });
  }

  saveStructure(folder: string, structure: StructureNode[], mirror = true): Promise<void> {
    return this.saveRecord(folder, RecordFiles.structure, structure, mirror);
  }

  saveOrder(folder: string, order: SheetOrder, mirror = true): Promise<void> {
    return this.saveRecord(folder, RecordFiles.order, order, mirror);
  }

  saveDesk(folder: string, desk: Desk, mirror = true): Promise<void> {
    return this.saveRecord(folder, RecordFiles.desk, desk, mirror);
  }

  saveJournal(folder: string, journal: Journal, mirror = true): Promise<void> {
    return this.saveRecord(folder, RecordFiles.journal, { entries: newestFirst(journal.entries) }, mirror);
  }

  loadJournal(folder: string): Promise<Journal> {
    return this.serial(folder, () => this.loadJournalNow(folder));
  }

  private async loadJournalNow(folder: string): Promise<Journal> {
    const path = twRel(folder, RecordFiles.journal);
    if (await this.fs.exists(path)) {
      const stored = await this.readJsonRequired<Journal | null>(path);
      if (stored && typeof stored === 'object' && Array.isArray(stored.entries)) return { entries: newestFirst(stored.entries) };
    }
    const legacy = bookRel(folder, 'journal.md');
    if (await this.fs.exists(legacy)) {
      const entries = parseJournalMarkdown(await this.fs.read(legacy));
      await this.writeJson(path, { entries });
      return { entries };
    }
    return { entries: [] };
  }

  loadNotes(folder: string): Promise<LegacyNote[]> {
    return this.loadNotesNow(folder);
  }

  private async loadNotesNow(folder: string): Promise<LegacyNote[]> {
    const material = bookRel(folder, 'material');
    if (!(await this.fs.exists(material))) return [];
    const notes: LegacyNote[] = [];
    for (const entry of await this.fs.list(material)) {
      if (!entry.name.endsWith('.json')) continue;
      const note = await this.readJson<LegacyNote | null>(`${material}/${entry.name}`, null);
      if (note) notes.push(note);
    }
    return newestFirst(notes);
  }

  loadDesk(folder: string, notes?: LegacyNote[]): Promise<Desk> {
    return this.serial(folder, () => this.loadDeskNow(folder, notes));
  }

  private async loadDeskNow(folder: string, notes?: LegacyNote[]): Promise<Desk> {
    const path = twRel(folder, RecordFiles.desk);
    let desk: Desk;
    if (await this.fs.exists(path)) {
      desk = (await this.readJsonRequired<Desk | null>(path)) ?? emptyDesk();
    } else {
      const legacy = notes ?? (await this.loadNotesNow(folder));
      desk = legacy.length > 0 ? deskFromNotes(legacy) : emptyDesk();
      await this.writeJson(path, desk);
    }
    const items = (desk.items ?? []).map((item) => withRotation(item));
    return { items, links: (desk.links ?? []).map((link) => normalizeLink(link, items)) };
  }

  // ---- sheets -----------------------------------------------------------------------

  private sheetPath(folder: string, id: string): string {
    return twRel(folder, RecordFiles.sheets, `${id}.json`);
  }

  /** A stored record as read, with `stackId` null when it has none. */
  private storedSheet(path: string, text: string): SheetRecord | null {
    const sheet = this.parseJson<SheetRecord | null>(path, text);
    if (sheet && sheet.stackId === undefined) sheet.stackId = null;
    return sheet;
  }

  private async readSheetNow(folder: string, id: string): Promise<SheetRecord | null> {
    const path = this.sheetPath(folder, id);
    if (!(await this.fs.exists(path))) return null;
    return this.storedSheet(path, await this.readText(path, this.fs.read(path)));
  }

  async loadSheet(folder: string, id: string): Promise<SheetRecord | null> {
    const known = this.knownSheets(folder);
    const since = known.writing === 0 ? known.changes : null;
    const sheet = await this.readSheetNow(folder, id);
    if (sheet) this.rememberRead(folder, known, since, id, factsOf(sheet));
    return sheet;
  }

  saveSheet(folder: string, sheet: SheetRecord, mirror = false): Promise<void> {
    return this.serial(folder, () => this.saveSheetNow(folder, sheet, mirror));
  }

  private async saveSheetNow(folder: string, sheet: SheetRecord, mirror: boolean): Promise<void> {
    // always from disk: a sheet changed outside must reach the revisions, not be overwritten unseen
    const previous = await this.readSheetNow(folder, sheet.id);
    let record = sheet;
    let text: string | undefined;
    if (previous) {
      const previousText = textOfSheet(previous);
      text = textOfSheet(sheet);
      if (previousText !== text) {
        await saveRevision(this.fs, folder, previous);
        if (!sheet.variantOf) record = { ...sheet, variantOf: previous.variantOf ?? previous.id };
      }
    }
    await this.fs.mkdir(twRel(folder, RecordFiles.sheets));
    const known = this.knownSheets(folder);
    known.sheets.delete(sheet.id);
    known.writing++;
    known.changes++;
    try {
      await this.writeJson(this.sheetPath(folder, sheet.id), record, 'sheet');
      const facts = factsOf(record, text);
      if (facts && this.known.get(folder) === known) known.sheets.set(sheet.id, facts);
    } finally {
      known.writing--;
      known.changes++;
    }
    if (mirror) await this.writeMirrorsNow(folder);
  }

  async loadAllSheets(folder: string, order: SheetOrder): Promise<SheetRecord[]> {
    const sheets: SheetRecord[] = [];
    for await (const sheet of this.storedSheets(folder, filedSheetIds(order), false)) sheets.push(sheet as SheetRecord);
    return sheets;
  }

  /**
   * The sheets of the ids in order, those that do not exist left out. With `fromMemory`
   * a sheet known from this run comes as its facts and only the others are read (they
   * come as facts too, or as the record when its grid cannot be read); without, every
   * sheet is read and comes as its record. Reads run a few ahead; a sheet written while
   * this runs is read again in its turn rather than taken from a read started earlier.
   */
  private async *storedSheets(folder: string, ids: readonly string[], fromMemory: boolean): AsyncGenerator<MirrorSheet> {
    const known = this.knownSheets(folder);
    const since = known.writing === 0 ? known.changes : null;
    const unknown = fromMemory ? ids.filter((id) => !known.sheets.has(id)) : ids;
    const listed = unknown.length > 0 ? await namesIn(this.fs, twRel(folder, RecordFiles.sheets)) : new Set<string>();
    const aheadPaths = ids.map((id) => ((!fromMemory || !known.sheets.has(id)) && listed.has(`${id}.json`) ? this.sheetPath(folder, id) : null));
    const ahead = readAhead(this.fs, aheadPaths);
    for (const [i, id] of ids.entries()) {
      const remembered = fromMemory && this.known.get(folder) === known ? known.sheets.get(id) : undefined;
      if (remembered) {
        yield remembered;
        continue;
      }
      const path = this.sheetPath(folder, id);
      const untouched = since !== null && known.changes === since;
      let reading: Promise<string | null> | null = null;
      if (aheadPaths[i] !== null && untouched) reading = ahead(i);
      else if (await presentAt(this.fs, listed, path)) reading = this.fs.read(path);
      const text = await reading?.then(
        (read) => read,
        // gone since it was listed: missing, as it would have been found; otherwise a read failure
        async (failure: unknown) => ((await this.fs.exists(path)) ? this.readText(path, Promise.reject(failure)) : null),
      );
      if (text === null || text === undefined) continue;
      const sheet = this.storedSheet(path, text);
      if (!sheet) continue;
      const facts = factsOf(sheet);
      this.rememberRead(folder, known, untouched ? since : null, id, facts);
      yield fromMemory && facts ? facts : sheet;
    }
  }

  // ---- removed items and archive --------------------------------------------------------

  async loadCut(folder: string): Promise<CutEntry[]> {
    const cut = twRel(folder, RecordFiles.cut);
    if (!(await this.fs.exists(cut))) return [];
    const entries: CutEntry[] = [];
    for (const entry of await this.fs.list(cut)) {
      if (entry.is_dir || !entry.name.endsWith('.json')) continue;
      const found = await this.readJson<CutEntry | null>(`${cut}/${entry.name}`, null);
      if (found) entries.push(found);
    }
    return entries.sort((a, b) => b.cutAt - a.cutAt);
  }

  saveCut(folder: string, entry: CutEntry): Promise<void> {
    return this.serial(folder, async () => {
      await this.fs.mkdir(twRel(folder, RecordFiles.cut));
      await this.writeJson(twRel(folder, RecordFiles.cut, `${entry.id}.json`), entry);
    });
  }

  removeCut(folder: string, id: string): Promise<void> {
    return this.serial(folder, () => moveToTrash(this.fs, folder, twRel(folder, RecordFiles.cut, `${id}.json`)));
  }

  backupBook(folder: string): Promise<string> {
    return this.serial(folder, () => archiveBook(this.fs, folder));
  }

  // ---- text import and mirror -----------------------------------------------------------

  importPlainText(folder: string, name: string, text: string, chapterId: string | null): Promise<string[]> {
    return this.serial(folder, async () => {
      const originals = bookRel(folder, BookPaths.importOriginals);
      await this.fs.mkdir(originals);
      await this.fs.write(`${originals}/${name.replace(UNSAFE_FILE_CHARS, '_')}-${await shortHash(text)}`, text);
      const grids = paginateText(name.toLowerCase().endsWith('.md') ? stripFrontMatter(text) : text);
      const stackId = grids.length > 1 ? newId() : null;
      const now = Date.now();
      const ids: string[] = [];
      for (const grid of grids) {
        const record: SheetRecord = {
          id: newId(),
          createdAt: now,
          completedAt: now,
          sheet: grid.toJSON() as unknown as SheetRecord['sheet'],
          machine: null,
          sceneId: chapterId,
          variantOf: null,
          ejectedAt: now,
          stackId,
        };
        await this.saveSheetNow(folder, record, false);
        ids.push(record.id);
      }
      const order = await this.readOrder(folder);
      if (chapterId) order.byScene[chapterId] = [...(order.byScene[chapterId] ?? []), ...ids];
      else order.unsorted.push(...ids);
      await this.writeJson(twRel(folder, RecordFiles.order), order);
      await this.writeMirrorsNow(folder);
      return ids;
    });
  }

  writeMirrors(folder: string): Promise<void> {
    return this.serial(folder, () => this.writeMirrorsNow(folder));
  }

  private async writeMirrorsNow(folder: string): Promise<void> {
    const book = await this.readJson<BookRecord | null>(twRel(folder, RecordFiles.project), null);
    if (!book) return;
    const structure = await this.readStructure(folder);
    const order = await this.readOrder(folder);
    const journal = await this.loadJournalNow(folder);
    const desk = await this.loadDeskNow(folder);
    const sheets: MirrorSheet[] = [];
    for await (const sheet of this.storedSheets(folder, filedSheetIds(order), true)) sheets.push(sheet);
    const recorded = await readMdSync(this.fs, folder);
    const files = await writeMarkdownMirror(this.fs, folder, { book, structure, order, journal, desk, sheets }, recorded);
    await recordMirrorSync(this.fs, folder, files, recorded);
    if (this.gitMarkdownExport) await exportForGit(this.fs, folder);
  }

  // ---- shelf, listings, search, statistics ---------------------------------------------

  async setShelved(id: string, shelved: boolean): Promise<void> {
    const book = await this.loadBookMeta(id);
    if (!book) return;
    if (shelved) book.status = 'shelved';
    else book.status = book.title !== '' || book.sheetCount > 0 ? 'book' : 'spark';
    await this.saveBook(book);
  }

  private async listings(keep: (book: BookRecord) => boolean): Promise<BookListing[]> {
    const found: BookListing[] = [];
    for (const entry of [...this.index.books]) {
      const book = await this.loadBookMeta(entry.id);
      if (book && keep(book)) found.push({ entry, book });
    }
    return found.sort((a, b) => b.entry.lastOpened - a.entry.lastOpened);
  }

  listForHome(): Promise<BookListing[]> {
    return this.listings((book) => book.status !== 'shelved');
  }

  listShelved(): Promise<BookListing[]> {
    return this.listings((book) => book.status === 'shelved');
  }

  async search(query: string): Promise<SearchHit[]> {
    const q = query.trim().toLowerCase();
    if (q === '') return [];
    const hits: SearchHit[] = [];
    const matches = (text: string) => text.toLowerCase().includes(q);
    // looking into other books must not move the automatic save's pending marker away
    // from the book the writer has open
    const active = this.activeBookFolder;
    for (const entry of [...this.index.books]) {
      let open: OpenBook | null;
      try {
        open = await this.loadBookWith(entry.id, false);
      } catch {
        continue;
      } finally {
        this.activeBookFolder = active;
      }
      if (!open) continue;
      const { book } = open;
      const named = book.title || 'Untitled';
      if (matches(book.spark.text)) {
        hits.push({ bookId: book.id, bookTitle: book.title || book.spark.text.slice(0, 40), kind: 'spark', label: 'Title page', snippet: book.spark.text.slice(0, 80) });
      }
      for (const item of open.desk.items) {
        if (matches(item.text)) hits.push({ bookId: book.id, bookTitle: named, kind: 'note', label: 'Desk', snippet: item.text.slice(0, 80) });
      }
      for (const node of open.structure) {
        if (!matches(node.title)) continue;
        const hit: SearchHit = { bookId: book.id, bookTitle: named, kind: 'scene', label: node.kind === 'part' ? 'Part' : 'Scene', snippet: node.title };
        if (node.kind === 'scene') hit.sceneId = node.id;
        hits.push(hit);
      }
      for await (const sheet of this.storedSheets(book.folderName, hits.length >= SEARCH_LIMIT ? [] : filedSheetIds(open.order), true)) {
        // the grid's text starts with the empty rows above the first line; the snippet should show words
        const text = mirrorSheetText(sheet).trim();
        if (!matches(text)) continue;
        const hit: SearchHit = { bookId: book.id, bookTitle: named, kind: 'sheet', label: 'Sheet', snippet: text.slice(0, 80) };
        if (sheet.sceneId) hit.sceneId = sheet.sceneId;
        hits.push(hit);
        if (hits.length >= SEARCH_LIMIT) break;
      }
      // later books cannot change the first hits; loading them would only cost time
      if (hits.length >= SEARCH_LIMIT) break;
    }
    return hits.slice(0, SEARCH_LIMIT);
  }

  async refreshBookStats(book: BookRecord, order: SheetOrder): Promise<void> {
    const texts: string[] = [];
    for await (const sheet of this.storedSheets(book.folderName, filedSheetIds(order), true)) texts.push(mirrorSheetText(sheet));
    updateBookSummaryFromTexts(book, texts, book.spark.text);
    await this.saveBook(book, false);
  }

  // ---- legacy layout ----------------------------------------------------------------

  private async maybeMigrateBookNow(folder: string): Promise<void> {
    if ((await this.fs.exists(twRel(folder, RecordFiles.project))) || !(await this.fs.exists(bookRel(folder, 'book.json')))) return;
    // the records are copied in by plain writes, past what the store knows of the book
    this.forgetBook(folder);
    await this.ensureBookDirs(folder);
    await this.copyIfExists(bookRel(folder, 'book.json'), twRel(folder, RecordFiles.project));
    for (const file of [RecordFiles.structure, RecordFiles.desk, RecordFiles.journal]) {
      await this.copyIfExists(bookRel(folder, file), twRel(folder, file));
    }
    await this.copyIfExists(bookRel(folder, 'manuscript', 'order.json'), twRel(folder, RecordFiles.order));
    await this.copyJsonFiles(bookRel(folder, 'manuscript', 'sheets'), twRel(folder, RecordFiles.sheets));
    await this.copyJsonFiles(bookRel(folder, 'cut'), twRel(folder, RecordFiles.cut));
    await this.writeMirrorsNow(folder);
  }

  private async copyJsonFiles(from: string, to: string): Promise<void> {
    if (!(await this.fs.exists(from))) return;
    await this.fs.mkdir(to);
    for (const entry of await this.fs.list(from)) {
      if (!entry.is_dir && entry.name.endsWith('.json')) await this.copyIfExists(`${from}/${entry.name}`, `${to}/${entry.name}`);
    }
  }

  private async copyIfExists(from: string, to: string): Promise<void> {
    if (await this.fs.exists(from)) await this.fs.write(to, await this.fs.read(from));
  }

  private async ensureBookDirs(folder: string): Promise<void> {
    for (const path of bookDirectories(folder)) await this.fs.mkdir(path);
  }

  // ---- automatic save ---------------------------------------------------------------

  watch(persist: PersistCallback): void {
    this.persist = persist;
    if (!this.periodic) {
      this.periodic = setInterval(() => {
        if (this.dirty) this.flushQuietly();
      }, PERIODIC_FLUSH_MS);
      this.focusTarget?.addEventListener('blur', this.onBlur);
    }
  }

  markDirty(): void {
    this.dirty = true;
    if (this.debounce) clearTimeout(this.debounce);
    this.debounce = setTimeout(() => {
      this.debounce = null;
      this.flushQuietly();
    }, DEBOUNCE_MS);
  }

  flush(): Promise<void> | undefined {
    if (!this.persist) return undefined;
    if (!this.flushPromise) {
      const running = this.runFlushLoop();
      this.flushPromise = running;
      const done = () => {
        if (this.flushPromise === running) this.flushPromise = null;
      };
      running.then(done, done);
    }
    return this.flushPromise;
  }

  /** Timers and focus loss have no one to hand a failure to; the loop already reported it. */
  private flushQuietly(): void {
    void this.flush()?.catch(() => undefined);
  }

  /** The book's record files that an automatic save rewrites; a marker naming them outlives an interrupted save. */
  private pendingPaths(folder: string): string[] {
    return [RecordFiles.project, RecordFiles.structure, RecordFiles.order, RecordFiles.desk, RecordFiles.journal].map((file) => twRel(folder, file));
  }

  private async runFlushLoop(): Promise<void> {
    while (this.dirty && this.persist) {
      this.dirty = false;
      const folder = this.activeBookFolder;
      try {
        this.savingFolder = folder;
        if (folder) await this.serial(folder, () => markPending(this.fs, folder, this.pendingPaths(folder)));
        await this.persist();
        if (folder) await this.serial(folder, () => clearPending(this.fs, folder));
      } catch (failure) {
        // the writer's changes are still in memory: keep them due for the next attempt
        this.dirty = true;
        this.onError(failure);
        throw failure;
      } finally {
        this.savingFolder = null;
      }
    }
  }
}
