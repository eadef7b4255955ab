import type { BookRecord } from './records';

// One book is named differently in different places; each place has its own chain
// of fallbacks, and the first value that is not blank wins.

type Titled = Pick<BookRecord, 'title' | 'spark' | 'folderName'> &
  Partial<Pick<BookRecord, 'workingTitle' | 'pubTitle'>>;

function firstFilled(...values: Array<string | undefined | null>): string {
  for (const value of values) {
    if (value && value.trim() !== '') return value;
  }
  return '';
}

function spark(book: Titled, length: number): string {
  return (book.spark?.text ?? '').slice(0, length);
}

function trimmed(value: string | undefined | null): string {
  return (value ?? '').trim();
}

/** Library card and the title field of the book screen. */
export function cardTitle(book: Titled): string {
  return firstFilled(book.title, spark(book, 40), 'Untitled');
}

/** The tape label on a library card. */
export function tapeLabel(book: Titled): string {
  return cardTitle(book).trim() || 'untitled';
}

/** The "Continue typing" card; empty when the book has neither title nor spark. */
export function continueTypingTitle(book: Titled): string {
  return firstFilled(book.title, spark(book, 50));
}

/** The "Working" field of the title page; empty when nothing names the book yet. */
export function workingDisplayTitle(book: Titled): string {
  return firstFilled(trimmed(book.workingTitle), trimmed(book.title), spark(book, 80));
}

export function titlePageHeading(book: Titled): string {
  return workingDisplayTitle(book) || 'untitled';
}

/** The bound view's cover and every exported document. */
export function bookDisplayTitle(book: Titled): string {
  return firstFilled(
    trimmed(book.pubTitle),
    trimmed(book.workingTitle),
    trimmed(book.title),
    spark(book, 120),
    'Untitled',
  );
}

/** The book name in the typewriter panel. */
export function panelBookName(book: Titled): string {
  return firstFilled(book.title, spark(book, 30), 'Untitled');
}

/** A book in the choice list of the import dialog. */
export function importChoiceLabel(book: Titled): string {
  return firstFilled(book.title, spark(book, 40), book.folderName);
}

export function renameInitialValue(book: Titled): string {
  return firstFilled(book.title, book.folderName);
}
