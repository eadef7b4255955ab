import { describe, expect, it } from 'vitest';
import { PageGrid } from '../core';
import { bookStats, filedSheetIds, newBookRecord, newSheetRecord, updateBookSummary, type BookRecord, type SheetRecord } from './index';

function typedSheet(...lines: string[]): SheetRecord {
  const grid = new PageGrid(82, 70);
  lines.forEach((line, row) => {
    [...line].forEach((char, col) => {
      grid.imprint(row, col, { char, weight: 0.72, dx: 0, dy: 0, rot: 0, opacity: 0.9, color: 'black' });
    });
  });
  return { ...newSheetRecord(), sheet: grid.toJSON() };
}

function book(fields: Partial<BookRecord> = {}): BookRecord {
  return { ...newBookRecord('Folder', 'Title', 100), ...fields };
}

describe('updateBookSummary', () => {
  it('joins the sheets into one text for preview and length', () => {
    const record = updateBookSummary(book(), [typedSheet('', 'First sheet.  '), typedSheet('Second.')], 'a spark', 5000);
    expect(record).toMatchObject({
      sheetCount: 2,
      preview: 'First sheet.\nSecond.',
      manuscriptChars: 'First sheet.\nSecond.'.length,
      updatedAt: 5000,
    });
  });

  it('cuts the preview at 180 characters and falls back to the spark without text', () => {
    const long = updateBookSummary(book(), [typedSheet('x'.repeat(82), 'y'.repeat(82), 'z'.repeat(82))], '', 1);
    expect(long.preview).toHaveLength(180);
    expect(long.manuscriptChars).toBe(82 * 3 + 2);

    const blank = updateBookSummary(book(), [typedSheet()], 's'.repeat(300), 1);
    expect(blank).toMatchObject({ preview: 's'.repeat(180), manuscriptChars: 0, sheetCount: 1 });
  });

  it.each([
    ['a spark with a title becomes a book', 'spark', 'T', 0, 'book'],
    ['a spark with sheets becomes a book', 'spark', '', 1, 'book'],
    ['a spark with neither stays a spark', 'spark', '', 0, 'spark'],
    ['a shelved book stays on the shelf', 'shelved', 'T', 3, 'shelved'],
  ] as const)('%s', (_, status, title, sheets, expected) => {
    const record = updateBookSummary(book({ status, title }), Array.from({ length: sheets }, () => typedSheet('a')), '', 1);
    expect(record.status).toBe(expected);
  });
});

describe('bookStats', () => {
  it('measures 12,345 characters in author pages and sheets', () => {
    const stats = bookStats(book({ manuscriptChars: 12345, createdAt: 7 }), 99, 4);
    expect(stats).toMatchObject({ startedAt: 7, lastSessionAt: 99, pageCount: 4, charCount: 12345, statusLabel: 'in progress' });
    expect(stats.authorPages.toFixed(2)).toBe('6.86');
    expect(stats.authorSheets.toFixed(2)).toBe('0.31');
  });

  it.each([
    ['shelved', 'on the shelf'],
    ['spark', 'spark'],
    ['book', 'in progress'],
    ['something older', 'in progress'],
  ])('labels the status %s as %s', (status, label) => {
    expect(bookStats(book({ status: status as BookRecord['status'] }), 0, 0).statusLabel).toBe(label);
  });

  it('reads a missing length as nothing written', () => {
    const stats = bookStats(book(), 0, 0);
    expect([stats.charCount, stats.authorPages, stats.authorSheets]).toEqual([0, 0, 0]);
  });
});

describe('filedSheetIds', () => {
  it('lists Unsorted first, then the chapters in key order, every id once', () => {
    expect(filedSheetIds({ unsorted: ['u', 'a'], byScene: { c2: ['b', 'a'], c1: ['c'] } })).toEqual(['u', 'a', 'b', 'c']);
  });
});
