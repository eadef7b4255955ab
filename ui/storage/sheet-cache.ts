import type { SheetFacts } from './mirror-format';

/**
 * The sheets of one book as the store last read or wrote them, as facts and text: what
 * the mirror, the book screen and search need, a small part of a record. A read that
 * overlapped a write of its sheet may hold either text, so it is kept only when no write
 * of that sheet ran meanwhile: reads take a stamp before they start and hand it back with
 * what they read. Writes of other sheets leave it alone, so that a long read of a whole
 * book is not thrown away for the sheet in the machine saved meanwhile.
 */
interface BookSheets {
  readonly sheets: Map<string, SheetFacts>;
  /** Writes running now, by sheet. */
  readonly writing: Map<string, number>;
  /** Sheet writes started or ended so far. */
  changes: number;
  /** The count of `changes` when a write of each sheet last started or ended. */
  readonly lastChange: Map<string, number>;
  /** Whether the book's summary file was read into this. */
  summaryRead: boolean;
  /** Sheets read from their records since the summary file was last written. */
  readFromRecords: number;
}

/** A stamp taken before a read. */
export type ReadStamp = { readonly book: BookSheets; readonly changes: number };

export interface SheetCache {
  /** Drops what is known of a book, so its sheets are read from disk again. */
  forget(folder: string): void;
  clear(): void;
  get(folder: string, id: string): SheetFacts | undefined;
  has(folder: string, id: string): boolean;
  /** Taken before reading sheets from disk. */
  stamp(folder: string): ReadStamp;
  /** Whether no write of the sheet ran since the stamp (a read of it started then still sees the file as it is). */
  untouched(stamp: ReadStamp, id: string): boolean;
  /** Keeps a sheet read from disk, unless the book was forgotten or a write of the sheet ran since the stamp. */
  rememberRead(folder: string, stamp: ReadStamp, facts: SheetFacts | null): void;
  /**
   * Runs a write of one sheet. What was known of it is dropped first; while the write
   * runs no read of it is kept; once it succeeded the written facts are known.
   */
  writing(folder: string, id: string, write: () => Promise<SheetFacts | null>): Promise<void>;
  /** Whether the book's summary file still has to be read this run. */
  needsSummary(folder: string): boolean;
  /**
   * Takes the entries of the summary file, under the same guard as a read: a write that
   * ran meanwhile may have changed a sheet the file still describes as it was. Sheets
   * known already are newer than the file and stay.
   */
  rememberSummary(folder: string, stamp: ReadStamp, entries: Iterable<SheetFacts>): void;
  /** The known facts when sheets were read from their records since the summary was last written, else null; resets the count. */
  takeSummaryUpdate(folder: string): ReadonlyMap<string, SheetFacts> | null;
}

export function createSheetCache(): SheetCache {
  const books = new Map<string, BookSheets>();
  const book = (folder: string): BookSheets => {
    let found = books.get(folder);
    if (!found) {
      found = { sheets: new Map(), writing: new Map(), changes: 0, lastChange: new Map(), summaryRead: false, readFromRecords: 0 };
      books.set(folder, found);
    }
    return found;
  };
  const untouched = (stamp: ReadStamp, id: string) => !stamp.book.writing.has(id) && (stamp.book.lastChange.get(id) ?? -1) <= stamp.changes;
  const current = (folder: string, stamp: ReadStamp) => books.get(folder) === stamp.book;
  const changed = (found: BookSheets, id: string) => {
    found.changes++;
    found.lastChange.set(id, found.changes);
  };

  return {
    forget: (folder) => void books.delete(folder),
    clear: () => books.clear(),
    get: (folder, id) => books.get(folder)?.sheets.get(id),
    has: (folder, id) => books.get(folder)?.sheets.has(id) ?? false,
    stamp(folder) {
      const found = book(folder);
      return { book: found, changes: found.changes };
    },
    untouched,
    rememberRead(folder, stamp, facts) {
      if (!facts || !current(folder, stamp) || !untouched(stamp, facts.id)) return;
      stamp.book.sheets.set(facts.id, facts);
      stamp.book.readFromRecords++;
    },
    async writing(folder, id, write) {
      const found = book(folder);
      found.sheets.delete(id);
      found.writing.set(id, (found.writing.get(id) ?? 0) + 1);
      changed(found, id);
      try {
        const facts = await write();
        if (facts && books.get(folder) === found) found.sheets.set(id, facts);
      } finally {
        const left = found.writing.get(id)! - 1;
        if (left > 0) found.writing.set(id, left);
        else found.writing.delete(id);
        changed(found, id);
      }
    },
    needsSummary: (folder) => !book(folder).summaryRead,
    rememberSummary(folder, stamp, entries) {
      if (!current(folder, stamp)) return;
      stamp.book.summaryRead = true;
      for (const facts of entries) {
        if (!stamp.book.sheets.has(facts.id) && untouched(stamp, facts.id)) stamp.book.sheets.set(facts.id, facts);
      }
    },
    takeSummaryUpdate(folder) {
      const found = books.get(folder);
      if (!found || found.readFromRecords === 0 || found.writing.size > 0) return null;
      found.readFromRecords = 0;
      return found.sheets;
    },
  };
}
