import { PageGrid, sheetText } from '../core';
import type { BookRecord, BookStats, SheetOrder, SheetRecord } from './records';

const PREVIEW_LENGTH = 180;
// The publishing trade's measures of a manuscript's length.
const CHARS_PER_AUTHOR_PAGE = 1800;
const CHARS_PER_AUTHOR_SHEET = 40000;

/** The plain text of a stored sheet. */
export function sheetRecordText(sheet: Pick<SheetRecord, 'sheet'>): string {
  return sheetText(PageGrid.fromJSON(sheet.sheet));
}

/**
 * The book with its count, preview and length taken from its filed sheets (Unsorted
 * first, then each chapter, every sheet once).
 */
export function updateBookSummary(
  book: BookRecord,
  sheets: readonly SheetRecord[],
  sparkText: string,
  now: number = Date.now(),
): BookRecord {
  return updateBookSummaryFromTexts(book, sheets.map(sheetRecordText), sparkText, now);
}

/** The same from the sheets' plain texts, for a caller that holds them already. */
export function updateBookSummaryFromTexts(
  book: BookRecord,
  sheetTexts: readonly string[],
  sparkText: string,
  now: number = Date.now(),
): BookRecord {
  const text = sheetTexts.join('\n').trim();
  const sheetCount = sheetTexts.length;
  const status = (book.title !== '' || sheetCount > 0) && book.status !== 'shelved' ? 'book' : book.status;
  return { ...book, sheetCount, preview: (text || sparkText).slice(0, PREVIEW_LENGTH), manuscriptChars: text.length, updatedAt: now, status };
}

/** The ids filed in the order in the sequence the summary reads them: Unsorted, then each chapter, each id once. */
export function filedSheetIds(order: SheetOrder): string[] {
  return [...new Set([...order.unsorted, ...Object.values(order.byScene).flat()])];
}

export function bookStats(book: BookRecord, lastOpened: number, filedSheets: number): BookStats {
  const charCount = book.manuscriptChars ?? 0;
  return {
    startedAt: book.createdAt,
    lastSessionAt: lastOpened,
    pageCount: filedSheets,
    authorPages: charCount / CHARS_PER_AUTHOR_PAGE,
    charCount,
    authorSheets: charCount / CHARS_PER_AUTHOR_SHEET,
    statusLabel: statusLabel(book.status),
  };
}

function statusLabel(status: string): string {
  if (status === 'shelved') return 'on the shelf';
  if (status === 'spark') return 'spark';
  return 'in progress';
}
