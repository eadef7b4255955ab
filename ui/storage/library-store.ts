import {
  deskSheetIds,
  emptyDesk,
  filedSheetIds,
  newBookRecord,
  newLibraryIndex,
  uniqueFolderName,
  updateBookSummaryFromTexts,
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
} from '../model';
import { archiveBook } from './archive';
import { createAutosave, type Autosave, type PersistCallback } from './autosave';
import type { StorageBackend } from './backend';
import {
  emptyOrder,
  readCutEntries,
  readStructure,
  writeRecord,
} from './book-files';
import { SEARCH_LIMIT, searchBook, type SearchHit } from './book-search';
import { exportForGit } from './git-export';
import { readPlacedProject, type PlacedProject } from './book-place';
import { bringBackTrashedSheets } from './sheets-from-trash';
import {
  interruptedSaveNotice,
  isStoreNotice,
  otherComputerNotice,
  outsideConflictsNotice,
  setAsideNotice,
  sheetsReturnedNotice,
  type NoticeStep,
} from './store-notices';
import { clearPending, detectUnfinishedSave, forgetHousekeeping, markPending, moveToTrash, noteRecordRead, readRevisions, takeOutsideChanges, type OutsideChange, type RevisionRecord } from './housekeeping';
import { createKeyedQueue } from './keyed-queue';
import type { KeystrokeChange } from './keystroke-entries';
import { createKeystrokeLog, replayKeystrokeLog, type KeystrokeLog } from './keystroke-log';
import { dataPath, LIBRARY_FILE, RecordFiles } from './layout';
import { ensureBookDirs, migrateLegacyBook } from './legacy-migration';
import { settleLeftovers } from './leftovers';
import { settleSyncCopies } from './sync-conflicts';
import { contentHash } from './hashing';
import { encodeRecord } from './json-encoding';
import { soundRecord } from './record-files';
import { libraryIndexShape } from './record-shapes';
import { joinLibraryIndexes, joinWhatTheListLacks, libraryJoinNotice, readLibraryIndex } from './library-index';
import { mirrorSheetText, type SheetFacts } from './mirror-format';
import { importExternalEdits } from './mirror-import';
import { persistError } from './persist-error';
import { createSheetCache } from './sheet-cache';
import { fileAfter, readOrder } from './sheet-order-file';
import { summaryPath } from './sheet-summary';
import { importText } from './text-import';
import { writeBookMirror, type MirrorState } from './book-mirror';
import { loadDesk, loadJournal, loadNotes, newestFirst } from './desk-and-journal';
import { createWrittenSheets, factsOf, loadSheet, saveSheet, storedSheets, updateSummary, type SheetFiles } from './sheet-files';
import { openStorageBackend } from './workspace-access';

export { DEBOUNCE_MS, PERIODIC_FLUSH_MS } from './autosave';
export type { SearchHit } from './book-search';

export type StoreErrorCallback = (error: unknown) => void;

export interface BookListing {
  entry: BookEntry;
  book: BookRecord;
}

/**
 * What the program hands the store for a save of its open book. The store runs the whole
 * save; the program only says which book is open and which sheet is in the machine.
 */
export interface OpenBookSource {
  /** The open book as it is to be saved now, with edits still being typed taken in; null when none is open. */
  bookToSave(): OpenBook | null;
  /**
   * The sheet in the machine, as the record to write before the book's records; null when
   * there is none to write (no typewriter shows, or the sheet went to an eject meanwhile).
   */
  liveSheet?(): Promise<LiveSheetSave | null>;
  /** A save of the open book is on disk, its Markdown mirror too. */
  saved?(): void;
}

/** The sheet in the machine as a save takes it. */
export interface LiveSheetSave {
  record: SheetRecord;
  /** The number of the last keystroke change the record holds (`recordKeystrokes`); 0 when none. */
  typedUpTo?: number;
}

export interface OpenBookSaveOptions {
  /** The store's automatic save: the sheet in the machine is saved in progress. */
  automatic?: boolean;
  /**
   * The writer leaves the book: the save resolves once its records are on disk, and the
   * Markdown mirror follows in the book's own queue (a close waits for it, `mirrorsWritten`).
   */
  leaving?: boolean;
}

export interface LibraryStoreOptions {
  /** Where the loss of window focus is heard; the window itself unless given. */
  focusTarget?: EventTarget | null;
  /** An automatic or asked-for save went through. */
  onSaved?(): void;
}


const LIBRARY_QUEUE = '\u0000library';
/** Sheets read per turn of a book's queue while summaries are built in the background. */
const SUMMARY_BUILD_CHUNK = 100;

/** What became of a record that an interrupted save had left only as a whole copy beside it. */
function restoredStep(path: string): NoticeStep {
  return { path, problem: 'cut off by the interrupted save', done: 'restored from the whole copy the save had left beside it' };
}

/**
 * The one object through which the interface reads and writes the workspace. Every
 * operation that writes a book runs in that book's queue, one after the other, so a
 * sheet saved from the typewriter and an automatic save of the same book never mix
 * their files or their housekeeping entries. Operations call each other only through
 * the *Now methods, which assume the queue is held.
 */
export class LibraryStore {
  /** Set by the controller from the workspace settings: every mirror write also refreshes the git export. */
  gitMarkdownExport = false;

  private libraryIndex: LibraryIndex = newLibraryIndex();
  private active: string | null = null;
  private savingFolder: string | null = null;
  private readonly queue = createKeyedQueue();
  private readonly cache = createSheetCache();
  private readonly mirrored = new Map<string, MirrorState>();
  private readonly files: SheetFiles;
  private readonly autosave: Autosave;
  /** Mirrors of books the writer has left, still being written. */
  private readonly leftMirrors = new Set<Promise<void>>();
  /** The keystroke log of the open book, made when its first change comes. */
  private keystrokes: KeystrokeLog | null = null;
  /** Sheets that got typing back from a log left by a crash, by book, until the program asks. */
  private readonly recoveredTyping = new Map<string, string[]>();

  constructor(
    readonly fs: StorageBackend,
    readonly onError: StoreErrorCallback,
    options: LibraryStoreOptions = {},
  ) {
    const focusTarget = options.focusTarget !== undefined ? options.focusTarget : typeof window !== 'undefined' ? window : null;
    this.files = { fs, cache: this.cache, written: createWrittenSheets(), report: (problem) => this.onError(problem) };
    this.autosave = createAutosave({
      focusTarget,
      onError: (failure) => this.onError(failure),
      onSaved: options.onSaved,
      save: (persist) => this.saveActive(persist),
    });
  }

  static async open(root: string, onError: StoreErrorCallback, options: LibraryStoreOptions = {}): Promise<LibraryStore> {
    return LibraryStore.openWith(await openStorageBackend(root), onError, options);
  }

  static async openWith(fs: StorageBackend, onError: StoreErrorCallback, options: LibraryStoreOptions = {}): Promise<LibraryStore> {
    const store = new LibraryStore(fs, onError, options);
    await store.init();
    return store;
  }

  /** The library index as the store holds it. */
  get index(): LibraryIndex {
    return this.libraryIndex;
  }

  /** Folder of the book loaded last, renamed with it. */
  get activeBookFolder(): string | null {
    return this.active;
  }

  /** Whether changes wait for the automatic save. */
  get dirty(): boolean {
    return this.autosave.dirty;
  }

  /** The automatic save that runs now, if any. */
  get flushPromise(): Promise<void> | null {
    return this.autosave.flushing;
  }

  /** Stops the timers and the focus handler; the controller calls it when it drops the store. */
  close(): void {
    this.autosave.close();
    this.keystrokes = null;
    this.bookRecords.clear();
    this.cache.clear();
    this.mirrored.clear();
    forgetHousekeeping(this.fs);
  }

  /**
   * Drops what the store knows of a book's files, so that they are read from disk again:
   * when the writer opens the book (it may have been changed outside meanwhile), when
   * its folder moves, and when files are copied in without the store's own writes.
   */
  private forgetBook(folder: string): void {
    this.bookRecords.delete(folder);
    this.cache.forget(folder);
    this.mirrored.delete(folder);
    forgetHousekeeping(this.fs, folder);
  }

  /**
   * Each book's own record as last read or written here, so that drawing the library
   * again reads no file: the workspace is this program's alone while it holds the lock,
   * and opening a book reads everything from disk anyway.
   */
  private readonly bookRecords = new Map<string, BookRecord>();

  private rememberBook(book: BookRecord): void {
    this.bookRecords.set(book.folderName, structuredClone(book));
  }

  private serial<T>(key: string, operation: () => Promise<T>): Promise<T> {
    return this.queue.run(key, async () => {
      try {
        return await operation();
      } finally {
        this.tellOutsideChanges();
      }
    });
  }

  /** Files found changed by another computer while this one wrote them: told once, by book. */
  private tellOutsideChanges(): void {
    const byBook = new Map<string, OutsideChange[]>();
    for (const change of takeOutsideChanges(this.fs)) {
      const folder = change.path.slice(0, change.path.indexOf('/'));
      byBook.set(folder, [...(byBook.get(folder) ?? []), change]);
    }
    for (const [folder, changes] of byBook) {
      const notice = otherComputerNotice(folder, changes);
      if (notice) this.onError(notice);
    }
  }

  private async writeJson(path: string, value: unknown, kind: 'json' | 'sheet' = 'json'): Promise<void> {
    await writeRecord(this.fs, path, value, kind);
  }

  // ---- library index ----------------------------------------------------------------

  async init(): Promise<void> {
    const index = await readLibraryIndex(this.fs, (problem) => this.onError(problem));
    this.libraryIndex = index ?? newLibraryIndex();
    if (index) this.indexSeen = await contentHash(await this.fs.read(LIBRARY_FILE));
    const joined = await joinWhatTheListLacks(this.fs, this.libraryIndex);
    if (joined.added.length > 0 || joined.copies.length > 0) this.onError(libraryJoinNotice(joined));
    if (!index || joined.added.length > 0) await this.saveIndex();
  }

  /** The hash of library.json as this store last read or wrote it. */
  private indexSeen: string | null = null;

  /**
   * Another computer's list that arrived since (through a file-sync program) is joined
   * into this one, so that writing it never drops a book made there.
   */
  private async joinIndexOnDiskNow(): Promise<void> {
    if (!(await this.fs.exists(LIBRARY_FILE))) return;
    const text = await this.fs.read(LIBRARY_FILE);
    const sha256 = await contentHash(text);
    if (sha256 === this.indexSeen) return;
    const theirs = soundRecord(text, libraryIndexShape);
    if (theirs) this.libraryIndex = { ...this.libraryIndex, books: joinLibraryIndexes(this.libraryIndex, theirs).books };
    this.indexSeen = sha256;
  }

  private saveIndex(): Promise<void> {
    return this.serial(LIBRARY_QUEUE, async () => {
      await this.joinIndexOnDiskNow();
      this.libraryIndex.format = 5;
      const text = encodeRecord(this.libraryIndex);
      await this.fs.write(LIBRARY_FILE, text);
      this.indexSeen = await contentHash(text);
    });
  }

  /**
   * Folders already in the workspace, listed or not: a new or renamed book must never
   * move into one, or it would write over records that are not its own.
   */
  private async rootFolderNames(): Promise<string[]> {
    return (await this.fs.list('')).filter((entry) => entry.is_dir).map((entry) => entry.name);
  }

  private entryOf(id: string): BookEntry | undefined {
    return this.libraryIndex.books.find((entry) => entry.id === id);
  }

  // ---- books --------------------------------------------------------------------------

  async loadBookMeta(id: string): Promise<BookRecord | null> {
    const entry = this.entryOf(id);
    if (!entry) return null;
    try {
      const folder = entry.folderName;
      // what this store last wrote is known without waiting for the book's queue (a
      // book just left may still have its mirror being written)
      const known = this.bookRecords.get(folder);
      if (known) return structuredClone(known);
      return await this.serial(folder, async () => {
        await this.maybeMigrateBookNow(folder);
        let placed: PlacedProject | null;
        // the record kept for the listing is what a later save of it starts from
        const noteRead = (path: string, text: string) => noteRecordRead(this.fs, folder, path, text);
        try {
          placed = await readPlacedProject(this.fs, entry, noteRead);
        } catch (damage) {
          // a book record cut off by a crash may have its whole copy beside it; the book
          // must show in the library to be opened at all
          const restored = await settleLeftovers(this.fs, folder);
          if (restored.length === 0) throw damage;
          this.onError(interruptedSaveNotice(folder, restored.map(restoredStep)));
          placed = await readPlacedProject(this.fs, entry, noteRead);
        }
        if (placed) this.rememberBook(placed.book);
        return placed?.book ?? null;
      });
    } catch (failure) {
      this.onError(failure);
      return null;
    }
  }

  /** The writer opens the book: nothing the store knew of its files is trusted, as they may have changed outside. */
  async loadBook(id: string): Promise<OpenBook | null> {
    const entry = this.entryOf(id);
    if (!entry) return null;
    const folder = entry.folderName;
    return this.serial(folder, async () => {
      this.forgetBook(folder);
      await this.maybeMigrateBookNow(folder);
      // copies left by a save that was cut off come first: they may hold the only whole record
      const restored = await settleLeftovers(this.fs, folder);
      // another computer's copies of the book's files, left by a sync program, are settled before anything is read
      const fromElsewhere = await settleSyncCopies(this.files, folder);
      const noteRead = (path: string, text: string) => noteRecordRead(this.fs, folder, path, text);
      const placed = await readPlacedProject(this.fs, entry, noteRead);
      if (!placed) return null;
      const { book } = placed;
      // typing a crash kept only in the log goes onto its sheet before anything else is written
      if (this.keystrokes?.folder === folder) {
        await this.keystrokes.settled();
        this.keystrokes = null;
      }
      const recovered = await replayKeystrokeLog(this.files, folder);
      if (recovered.length > 0) this.recoveredTyping.set(folder, recovered);
      // made now, so that every sheet write of the open book from here on goes through it
      this.keystrokes = this.newKeystrokeLog(folder);
      this.rememberBook(book);
      // what is set aside while the book opens is told once, with the rest of what opening found
      const setAside: NoticeStep[] = [];
      const files: SheetFiles = {
        ...this.files,
        report: (problem) => (isStoreNotice(problem) && problem.kind === 'set-aside' ? setAside.push(...problem.steps) : this.onError(problem)),
        noteRead,
      };
      const structure = await readStructure(files, folder);
      let order = await readOrder(files, folder);
      const notes = await loadNotes(this.fs, folder);
      const desk = await loadDesk(files, folder, notes);
      const journal = await loadJournal(files, folder);
      this.active = folder;
      // a save of this very book that is running now is not an interrupted one
      const interrupted = this.savingFolder !== folder && ((await detectUnfinishedSave(this.fs, folder)) || restored.length > 0);
      const named = new Set([...filedSheetIds(order), ...desk.items.flatMap(deskSheetIds), ...(book.lastPlace?.sheetId ? [book.lastPlace.sheetId] : [])]);
      const back = await bringBackTrashedSheets(files, folder, named);
      let filedMore = back.filedCopies;
      const edits = await importExternalEdits(
        this.fs,
        folder,
        (sheetId) => loadSheet(files, folder, sheetId),
        (sheet) => saveSheet(files, folder, sheet),
        async (edited, overflow) => {
          filedMore = true;
          await fileAfter(files, folder, edited, overflow);
        },
      );
      if (filedMore) order = await readOrder(files, folder);
      if (placed.disagreement) this.onError(placed.disagreement);
      if (interrupted) this.onError(interruptedSaveNotice(folder, [...restored.map(restoredStep), ...setAside]));
      else if (setAside.length > 0) this.onError(setAsideNotice(folder, setAside));
      if (back.steps.length > 0) this.onError(sheetsReturnedNotice(folder, back.steps));
      if (edits.conflicts.length > 0) this.onError(outsideConflictsNotice(folder, edits.conflicts.length));
      const elsewhere = otherComputerNotice(folder, fromElsewhere);
      if (elsewhere) this.onError(elsewhere);
      return { entry, book, structure, order, desk, journal };
    });
  }

  async createBook(title: string): Promise<BookRecord> {
    const trimmed = title.trim();
    if (trimmed === '') throw persistError('', undefined, { human: 'Enter a book title' });
    const folder = uniqueFolderName(trimmed, [...this.libraryIndex.books.map((entry) => entry.folderName), ...(await this.rootFolderNames())]);
    const book = newBookRecord(folder, trimmed);
    // the entry is taken at once, so a second book created meanwhile gets another folder
    this.libraryIndex.books.push({ id: book.id, folderName: folder, lastOpened: Date.now() });
    try {
      await this.serial(folder, async () => {
        this.forgetBook(folder);
        await ensureBookDirs(this.fs, folder);
        await this.writeJson(dataPath(folder, RecordFiles.project), book);
        this.rememberBook(book);
        await this.writeJson(dataPath(folder, RecordFiles.structure), []);
        await this.writeJson(dataPath(folder, RecordFiles.order), emptyOrder());
        await this.writeJson(dataPath(folder, RecordFiles.desk), emptyDesk());
        await this.writeJson(dataPath(folder, RecordFiles.journal), { entries: [] });
        await this.writeMirrorsNow(folder);
      });
    } catch (failure) {
      this.libraryIndex.books = this.libraryIndex.books.filter((entry) => entry.id !== book.id);
      throw failure;
    }
    const entry = this.entryOf(book.id)!;
    entry.lastOpened = Date.now();
    this.libraryIndex.lastBookId = book.id;
    await this.saveIndex();
    return book;
  }

  async renameBookFolder(book: BookRecord, title: string): Promise<BookRecord> {
    const trimmed = title.trim();
    if (trimmed === '') throw persistError('', undefined, { human: 'Enter a book title' });
    await this.flush();
    const entry = this.entryOf(book.id);
    const others = [...this.libraryIndex.books.filter((other) => other.id !== book.id).map((other) => other.folderName), ...(await this.rootFolderNames())].filter(
      (name) => name !== book.folderName,
    );
    const newFolder = uniqueFolderName(trimmed, others);
    const oldFolder = book.folderName;
    if (newFolder !== oldFolder) {
      await this.serial(oldFolder, async () => {
        this.forgetBook(oldFolder);
        this.forgetBook(newFolder);
        if (await this.fs.exists(oldFolder)) await this.fs.rename(oldFolder, newFolder);
        else await ensureBookDirs(this.fs, newFolder);
      });
      if (entry) entry.folderName = newFolder;
      if (this.active === oldFolder) this.active = newFolder;
      if (this.keystrokes?.folder === oldFolder) this.keystrokes = null;
      book.folderName = newFolder;
      await this.saveIndex();
    }
    book.title = trimmed;
    book.status = 'book';
    await this.saveBook(book);
    return book;
  }

  saveBook(book: BookRecord, mirror = true): Promise<void> {
    // a book is saved where the library places it, whatever folder its record names
    const entry = this.entryOf(book.id);
    if (entry) book.folderName = entry.folderName;
    return this.serial(book.folderName, () => this.saveBookNow(book, mirror));
  }

  private async saveBookNow(book: BookRecord, mirror: boolean): Promise<void> {
    book.updatedAt = Date.now();
    this.bookRecords.delete(book.folderName);
    await this.writeJson(dataPath(book.folderName, RecordFiles.project), book);
    this.rememberBook(book);
    const entry = this.entryOf(book.id);
    if (entry) {
      entry.lastOpened = Date.now();
      this.libraryIndex.lastBookId = book.id;
      await this.saveIndex();
    }
    if (mirror) await this.writeMirrorsNow(book.folderName);
  }

  private saveRecord(folder: string, file: string, value: unknown, mirror: boolean): Promise<void> {
    return this.serial(folder, async () => {
      await this.writeJson(dataPath(folder, file), value);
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
    return this.serial(folder, () => loadJournal(this.files, folder));
  }

  loadNotes(folder: string): Promise<LegacyNote[]> {
    return loadNotes(this.fs, folder);
  }

  loadDesk(folder: string, notes?: LegacyNote[]): Promise<Desk> {
    return this.serial(folder, () => loadDesk(this.files, folder, notes));
  }

  // ---- sheets -----------------------------------------------------------------------

  loadSheet(folder: string, id: string): Promise<SheetRecord | null> {
    return loadSheet(this.files, folder, id);
  }

  /** The earlier versions of a sheet that the book keeps, newest first; those that cannot be read are passed over. */
  loadRevisions(folder: string, sheetId: string): Promise<RevisionRecord[]> {
    return this.serial(folder, () => readRevisions(this.fs, folder, sheetId));
  }

  /** When a sheet was made and which stack holds it, as this run knows it, or read from its record. */
  async sheetPlace(folder: string, id: string): Promise<Pick<SheetFacts, 'id' | 'createdAt' | 'stackId'> | null> {
    const known = this.cache.get(folder, id);
    if (known) return known;
    const sheet = await loadSheet(this.files, folder, id);
    return sheet && { id: sheet.id, createdAt: sheet.createdAt, stackId: sheet.stackId ?? null };
  }

  /**
   * Writes a sheet record. `typedUpTo`: the last keystroke change of the sheet the record
   * holds (0: none of them, as for a blank sheet put in while typing goes on); every change
   * handed over so far when not given.
   */
  saveSheet(folder: string, sheet: SheetRecord, mirror = false, typedUpTo?: number): Promise<void> {
    return this.serial(folder, async () => {
      await this.writeSheetNow(folder, sheet, false, typedUpTo);
      if (mirror) await this.writeMirrorsNow(folder);
    });
  }

  /**
   * The automatic save of the sheet in the machine: as `saveSheet`, but a text that an
   * earlier such save of this run wrote is replaced without a revision. Typing saved every
   * few seconds would otherwise keep a whole copy of the sheet at every save.
   */
  saveSheetInProgress(folder: string, sheet: SheetRecord, typedUpTo?: number): Promise<void> {
    return this.serial(folder, () => this.writeSheetNow(folder, sheet, true, typedUpTo));
  }

  /** A sheet write of the open book folds its keystroke log: the record written holds the typing up to `typedUpTo`. */
  private writeSheetNow(folder: string, sheet: SheetRecord, inProgress: boolean, typedUpTo: number | undefined): Promise<void> {
    const log = this.keystrokes?.folder === folder ? this.keystrokes : null;
    if (!log) return saveSheet(this.files, folder, sheet, inProgress);
    return log.folding(sheet.id, typedUpTo, (beforeWrite) => saveSheet(this.files, folder, sheet, inProgress, beforeWrite));
  }

  // ---- keystroke log ----------------------------------------------------------------

  /**
   * Hands over what changed on the sheet in the machine of the open book since the last
   * change, for its keystroke log; returns the change's number (for `typedUpTo`), or null
   * when the folder is not the open book's.
   */
  recordKeystrokes(folder: string, sheetId: string, change: KeystrokeChange): number | null {
    if (folder !== this.active) return null;
    if (this.keystrokes?.folder !== folder) this.keystrokes = this.newKeystrokeLog(folder);
    return this.keystrokes.record(sheetId, change);
  }

  private newKeystrokeLog(folder: string): KeystrokeLog {
    return createKeystrokeLog({ fs: this.fs, folder, report: (failure) => this.onError(failure) });
  }

  /** The sheets whose typing was recovered from a log left by a crash when the book was opened; asked once. */
  takeRecoveredTyping(folder: string): string[] {
    const sheets = this.recoveredTyping.get(folder) ?? [];
    this.recoveredTyping.delete(folder);
    return sheets;
  }

  /** Waits for the keystroke log's steps handed over so far. */
  async keystrokesWritten(): Promise<void> {
    await this.keystrokes?.settled();
  }

  /**
   * The facts and text of the book's filed sheets, in order: what the book screen shows
   * of them. They come from the book's sheet summary and what this store knows; only
   * sheets changed since are read from their records. A sheet goes into the machine or an
   * export through `loadSheet` or `loadAllSheets`, whole.
   */
  loadSheetFacts(folder: string, order: SheetOrder): Promise<SheetFacts[]> {
    return this.serial(folder, async () => {
      const facts: SheetFacts[] = [];
      for await (const sheet of storedSheets(this.files, folder, filedSheetIds(order), true)) {
        const known = 'sheet' in sheet ? factsOf(sheet) : sheet;
        if (known) facts.push(known);
      }
      await updateSummary(this.files, folder);
      return facts;
    });
  }

  async loadAllSheets(folder: string, order: SheetOrder): Promise<SheetRecord[]> {
    const sheets: SheetRecord[] = [];
    for await (const sheet of storedSheets(this.files, folder, filedSheetIds(order), false)) sheets.push(sheet as SheetRecord);
    return sheets;
  }

  // ---- removed items and archive --------------------------------------------------------

  loadCut(folder: string): Promise<CutEntry[]> {
    return this.serial(folder, () => readCutEntries(this.files, folder));
  }

  saveCut(folder: string, entry: CutEntry): Promise<void> {
    return this.serial(folder, async () => {
      await this.fs.mkdir(dataPath(folder, RecordFiles.cut));
      await this.writeJson(dataPath(folder, RecordFiles.cut, `${entry.id}.json`), entry);
    });
  }

  removeCut(folder: string, id: string): Promise<void> {
    return this.serial(folder, () => moveToTrash(this.fs, folder, dataPath(folder, RecordFiles.cut, `${id}.json`)));
  }

  backupBook(folder: string): Promise<string> {
    return this.serial(folder, () => archiveBook(this.fs, folder));
  }

  // ---- text import and mirror -----------------------------------------------------------

  importPlainText(folder: string, name: string, text: string, chapterId: string | null): Promise<string[]> {
    return this.serial(folder, async () => {
      const ids = await importText(this.files, folder, name, text, chapterId);
      await this.writeMirrorsNow(folder);
      return ids;
    });
  }

  writeMirrors(folder: string): Promise<void> {
    return this.serial(folder, () => this.writeMirrorsNow(folder));
  }

  private async writeMirrorsNow(folder: string): Promise<void> {
    let state = this.mirrored.get(folder);
    if (!state) {
      state = { files: new Map() };
      this.mirrored.set(folder, state);
    }
    await writeBookMirror(this.files, folder, state);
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
    for (const entry of [...this.libraryIndex.books]) {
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

  /**
   * Searches every book's title page, desk, parts and chapters and sheets. A book is
   * read for it without opening it: its records, and its sheets from the book's sheet
   * summary (read once per run, then known), so that a search neither moves the
   * automatic save's book nor reads outside edits back.
   */
  async search(query: string): Promise<SearchHit[]> {
    const q = query.trim().toLowerCase();
    if (q === '') return [];
    const hits: SearchHit[] = [];
    for (const entry of [...this.libraryIndex.books]) {
      const folder = entry.folderName;
      try {
        const found = await this.serial(folder, async () => {
          const filed = await this.filedSheetsNow(entry);
          if (!filed) return [];
          const { book, ids } = filed;
          const searchable = { book, structure: await readStructure(this.files, folder), desk: await loadDesk(this.files, folder), sheets: () => storedSheets(this.files, folder, ids, true) };
          const inBook = await searchBook(searchable, q, SEARCH_LIMIT - hits.length);
          await updateSummary(this.files, folder);
          return inBook;
        });
        hits.push(...found);
      } catch {
        // a book that cannot be read is left out of the hits; opening it reports why
        continue;
      }
      // later books cannot change the first hits; loading them would only cost time
      if (hits.length >= SEARCH_LIMIT) break;
    }
    return hits.slice(0, SEARCH_LIMIT);
  }

  /**
   * Writes the sheet summary of every book that has none (a library from before summaries,
   * or one whose summaries were deleted), so that the first search need not read every
   * sheet record: the work a first search would do, done a little at a time while the
   * writer is not typing. Stops as soon as `goOn` says no; a later call takes it up again.
   * What was read is not kept in memory once a book's summary is written.
   */
  async buildMissingSummaries(goOn: () => boolean): Promise<void> {
    for (const entry of [...this.libraryIndex.books]) {
      const folder = entry.folderName;
      if (!goOn()) return;
      try {
        if (await this.fs.exists(summaryPath(folder))) continue;
        const ids = (await this.serial(folder, () => this.filedSheetsNow(entry)))?.ids ?? [];
        for (let from = 0; from < ids.length; from += SUMMARY_BUILD_CHUNK) {
          if (!goOn()) return;
          // one short turn of the book's queue at a time, so that a save or an opening waits little
          await this.serial(folder, async () => {
            for await (const _sheet of storedSheets(this.files, folder, ids.slice(from, from + SUMMARY_BUILD_CHUNK), true)) {
              // read for the facts the store keeps of each
            }
          });
          await new Promise((resolve) => setTimeout(resolve, 0));
        }
        await this.serial(folder, async () => {
          await updateSummary(this.files, folder);
          if (folder !== this.active) this.cache.forget(folder);
        });
      } catch {
        // a book that cannot be read keeps no summary; its opening or a search reports why
        continue;
      }
    }
  }

  /** A book's record and the ids of its filed sheets, in order, for reading them all; null when it has no record. In the book's turn. */
  private async filedSheetsNow(entry: BookEntry): Promise<{ book: BookRecord; ids: string[] } | null> {
    const folder = entry.folderName;
    await this.maybeMigrateBookNow(folder);
    const book = (await readPlacedProject(this.fs, entry))?.book;
    return book ? { book, ids: filedSheetIds(await readOrder(this.files, folder)) } : null;
  }

  /** The parts and chapters of a book, for its card in the library: no sheet is read. */
  loadStructure(folder: string): Promise<StructureNode[]> {
    return this.serial(folder, () => readStructure(this.files, folder));
  }

  async refreshBookStats(book: BookRecord, order: SheetOrder): Promise<void> {
    await this.countBook(book, order);
    await this.saveBook(book, false);
  }

  /**
   * Brings the book's figures up to date from its filed sheets, in the caller's record; the
   * record is not written. A sheet typed on in the machine counts too: it is filed nowhere
   * while it is there, yet it is the book's.
   */
  private async countBook(book: BookRecord, order: SheetOrder, inMachine?: SheetRecord): Promise<void> {
    const texts: string[] = [];
    const filed = filedSheetIds(order);
    for await (const sheet of storedSheets(this.files, book.folderName, filed, true)) texts.push(mirrorSheetText(sheet));
    if (inMachine && !filed.includes(inMachine.id)) {
      const typed = mirrorSheetText(inMachine);
      if (typed.trim() !== '') texts.push(typed);
    }
    await updateSummary(this.files, book.folderName);
    Object.assign(book, updateBookSummaryFromTexts(book, texts, book.spark.text));
  }

  // ---- legacy layout ----------------------------------------------------------------

  private async maybeMigrateBookNow(folder: string): Promise<void> {
    if (!(await migrateLegacyBook(this.fs, folder))) return;
    // the records were copied in by plain writes, past what the store knows of the book
    this.forgetBook(folder);
    await this.writeMirrorsNow(folder);
  }

  // ---- saving the open book ---------------------------------------------------------

  /**
   * Saves the open book: the sheet in the machine first (it holds what was typed since the
   * last save), then the book's records, each once, the book's with its figures from its
   * filed sheets (the library shows the counts of a book just left), and the Markdown
   * mirror once.
   */
  async saveOpenBook(source: OpenBookSource, options: OpenBookSaveOptions = {}): Promise<void> {
    const open = source.bookToSave();
    if (!open) return;
    const folder = open.book.folderName;
    const live = await source.liveSheet?.();
    if (live) {
      if (options.automatic) await this.saveSheetInProgress(folder, live.record, live.typedUpTo);
      else await this.saveSheet(folder, live.record, false, live.typedUpTo);
    }
    // the figures first, so that the book's record (with the last place the sheet was taken at) is written once
    await this.countBook(open.book, open.order, live?.record);
    await this.saveBook(open.book, false);
    await this.saveStructure(folder, open.structure, false);
    await this.saveOrder(folder, open.order, false);
    await this.saveDesk(folder, open.desk, false);
    await this.saveJournal(folder, open.journal, false);
    const mirror = this.writeMirrors(folder).then(() => source.saved?.());
    if (!options.leaving) return mirror;
    const tracked: Promise<void> = mirror.catch((failure) => this.onError(failure)).finally(() => this.leftMirrors.delete(tracked));
    this.leftMirrors.add(tracked);
  }

  /** Waits for the mirrors of books the writer has left; their failures were reported already. */
  async mirrorsWritten(): Promise<void> {
    await Promise.all(this.leftMirrors);
  }

  // ---- automatic save ---------------------------------------------------------------

  /** From now on the open book is saved automatically: after changes, now and then, and when the window loses focus. */
  watch(source: OpenBookSource): void {
    this.autosave.watch(() => this.saveOpenBook(source, { automatic: true }));
  }

  markDirty(): void {
    this.autosave.markDirty();
  }

  flush(): Promise<void> | undefined {
    return this.autosave.flush();
  }

  /** The book's record files that an automatic save rewrites; a marker naming them outlives an interrupted save. */
  private pendingPaths(folder: string): string[] {
    return [RecordFiles.project, RecordFiles.structure, RecordFiles.order, RecordFiles.desk, RecordFiles.journal].map((file) => dataPath(folder, file));
  }

  /** One automatic save: the open book is marked pending while the writer's changes are written. */
  private async saveActive(persist: PersistCallback): Promise<void> {
    const folder = this.active;
    try {
      this.savingFolder = folder;
      if (folder) await this.serial(folder, () => markPending(this.fs, folder, this.pendingPaths(folder)));
      await persist();
      if (folder) await this.serial(folder, () => clearPending(this.fs, folder));
    } finally {
      this.savingFolder = null;
    }
  }
}
