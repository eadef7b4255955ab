import type { SheetFacts } from './mirror-format';

/**
 * The sheets of one book as the store last read or wrote them, as facts and text: what
 * the mirror, the book screen and search need, a small part of a record. A read that
 * overlapped a write of the book's sheets may hold either text, so it is kept only when
 * no write ran meanwhile: reads take a `since` stamp before they start and hand it back
 * with what they read.
 */
class BookSheets {
  readonly sheets = new Map<string, SheetFacts>();
  /** Sheet writes running now. */
  writing = 0;
  /** Sheet writes started or ended so far. */
  changes = 0;
  /** Whether the book's summary file was read into this. */
  summaryRead = false;
  /** Sheets read from their records since the summary file was last written. */
  readFromRecords = 0;
}

/** A stamp taken before a read; null when a write was running, so nothing read now is kept. */
export type ReadStamp = { readonly book: BookSheets; readonly changes: number } | null;

export class SheetCache {
  private readonly books = new Map<string, BookSheets>();

  private book(folder: string): BookSheets {
    let book = this.books.get(folder);
    if (!book) {
      book = new BookSheets();
      this.books.set(folder, book);
    }
    return book;
  }

  /** Drops what is known of a book, so its sheets are read from disk again. */
  forget(folder: string): void {
    this.books.delete(folder);
  }

  clear(): void {
    this.books.clear();
  }

  get(folder: string, id: string): SheetFacts | undefined {
    return this.books.get(folder)?.sheets.get(id);
  }

  has(folder: string, id: string): boolean {
    return this.books.get(folder)?.sheets.has(id) ?? false;
  }

  /** Taken before reading a sheet from disk. */
  stamp(folder: string): ReadStamp {
    const book = this.book(folder);
    return book.writing === 0 ? { book, changes: book.changes } : null;
  }

  /** Whether no write ran since the stamp (a read started then still sees the file as it is). */
  untouched(stamp: ReadStamp): boolean {
    return stamp !== null && stamp.book.writing === 0 && stamp.book.changes === stamp.changes;
  }

  /** Keeps a sheet read from disk, unless the book was forgotten or a sheet write ran since the stamp. */
  rememberRead(folder: string, stamp: ReadStamp, facts: SheetFacts | null): void {
    if (!facts || !stamp || !this.untouched(stamp) || this.books.get(folder) !== stamp.book) return;
    stamp.book.sheets.set(facts.id, facts);
    stamp.book.readFromRecords++;
  }

  /**
   * Runs a write of one sheet. What was known of it is dropped first; while the write
   * runs no read of the book is kept; once it succeeded the written facts are known.
   */
  async writing(folder: string, id: string, write: () => Promise<SheetFacts | null>): Promise<void> {
    const book = this.book(folder);
    book.sheets.delete(id);
    book.writing++;
    book.changes++;
    try {
      const facts = await write();
      if (facts && this.books.get(folder) === book) book.sheets.set(id, facts);
    } finally {
      book.writing--;
      book.changes++;
    }
  }

  /** Whether the book's summary file still has to be read this run. */
  needsSummary(folder: string): boolean {
    return !this.book(folder).summaryRead;
  }

  /**
   * Takes the entries of the summary file, under the same guard as a read: a write that
   * ran meanwhile may have changed a sheet the file still describes as it was. Sheets
   * known already are newer than the file and stay.
   */
  rememberSummary(folder: string, stamp: ReadStamp, entries: Iterable<SheetFacts>): void {
    if (!stamp || !this.untouched(stamp) || this.books.get(folder) !== stamp.book) return;
    stamp.book.summaryRead = true;
    for (const facts of entries) if (!stamp.book.sheets.has(facts.id)) stamp.book.sheets.set(facts.id, facts);
  }

  /** The known facts when sheets were read from their records since the summary was last written, else null; resets the count. */
  takeSummaryUpdate(folder: string): ReadonlyMap<string, SheetFacts> | null {
    const book = this.books.get(folder);
    if (!book || book.readFromRecords === 0 || book.writing > 0) return null;
    book.readFromRecords = 0;
    return book.sheets;
  }
}
