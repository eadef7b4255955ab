import { describe, expect, it } from 'vitest';
import { newBookRecord, type BookRecord, type StructureNode } from '../../model';
import type { BookListing } from '../../storage';
import { captionCounts, continueCard, countsLine, folderNumber, libraryCard, type LibraryCard } from './cards';

function node(id: string, kind: StructureNode['kind'], title: string, parentId: string | null, order: number): StructureNode {
  return { id, kind, title, intent: '', change: '', parentId, order };
}

const structure: StructureNode[] = [
  node('p1', 'part', 'One', null, 0),
  node('c1', 'scene', 'Opening', 'p1', 1),
  node('c2', 'scene', 'Storm', 'p1', 2),
  node('c3', 'scene', 'Coda', null, 3),
  node('g1', 'gap', '', null, 4),
];

function listing(changes: Partial<BookRecord> = {}, lastOpened = 1_700_000_000_000): BookListing {
  const book = { ...newBookRecord('Folder', 'A title', 1_600_000_000_000), ...changes };
  return { entry: { id: book.id, folderName: book.folderName, lastOpened }, book };
}

function card(id: string, updatedAt: number, changes: Partial<LibraryCard> = {}): LibraryCard {
  return { id, title: id, sheetCount: 0, sceneCount: 0, locationLabel: 'desk', updatedAt, isContinue: false, ...changes };
}

describe('libraryCard', () => {
  it('takes id, counts and time from the listing and names the chapter of the last place', () => {
    const l = listing({ sheetCount: 5, lastPlace: { sceneId: 'c2', sheetId: null, row: 6, col: 10, mode: 'scene' } });
    expect(libraryCard(l, { book: l.book, structure }, true)).toEqual({
      id: l.entry.id,
      title: 'A title',
      sheetCount: 5,
      sceneCount: 3,
      locationLabel: 'One · Storm',
      updatedAt: 1_700_000_000_000,
      isContinue: true,
    });
  });

  it.each([
    { why: 'no chapter at the last place', sceneId: null, loaded: true, label: 'desk', scenes: 3 },
    { why: 'a chapter that no longer exists', sceneId: 'gone', loaded: true, label: 'desk', scenes: 3 },
    { why: 'a loose chapter', sceneId: 'c3', loaded: true, label: 'Coda', scenes: 3 },
    { why: 'a structure that could not be loaded', sceneId: 'c2', loaded: false, label: 'desk', scenes: 0 },
  ])('labels $why as "$label" with $scenes chapters', ({ sceneId, loaded, label, scenes }) => {
    const l = listing({ lastPlace: { sceneId, sheetId: null, row: 6, col: 10, mode: 'scene' } });
    const made = libraryCard(l, loaded ? { book: l.book, structure } : null, false);
    expect(made.locationLabel).toBe(label);
    expect(made.sceneCount).toBe(scenes);
  });

  it.each([
    { title: 'Kept', spark: 'a spark', expected: 'Kept' },
    { title: '  ', spark: 'x'.repeat(60), expected: 'x'.repeat(40) },
    { title: '', spark: '', expected: 'Untitled' },
  ])('titles the card "$expected"', ({ title, spark, expected }) => {
    const l = listing({ title, spark: { text: spark, writtenAt: 0 } });
    expect(libraryCard(l, null, false).title).toBe(expected);
  });
});

describe('continueCard', () => {
  const place = { sceneId: 'c1', sheetId: null, row: 6, col: 10, mode: 'scene' as const };

  it('is absent without a last book and when the last book is on the shelf', () => {
    expect(continueCard(null, null)).toBeNull();
    const shelved = listing({ status: 'shelved' });
    expect(continueCard(shelved, { book: shelved.book, structure })).toBeNull();
  });

  it('joins the chapter and the first 50 characters of the preview, with no separator left alone when either is missing', () => {
    const l = listing({ lastPlace: place, preview: 'p'.repeat(70) });
    expect(continueCard(l, { book: l.book, structure })).toEqual({ title: 'A title', meta: `One · Opening · ${'p'.repeat(50)}`, openedAt: 1_700_000_000_000 });
    const loose = listing({ preview: 'Once' });
    expect(continueCard(loose, { book: loose.book, structure })!.meta).toBe('Once');
    const untyped = listing({ lastPlace: place, preview: '' });
    expect(continueCard(untyped, { book: untyped.book, structure })!.meta).toBe('One · Opening');
  });

  it('shows the preview alone when the book does not load, and the spark when there is no title', () => {
    const l = listing({ title: '', spark: { text: 's'.repeat(60), writtenAt: 0 }, preview: 'Once upon' }, 0);
    expect(continueCard(l, null)).toEqual({ title: 's'.repeat(50), meta: 'Once upon', openedAt: null });
  });
});

describe('counts and captions', () => {
  it.each([
    { cards: [], line: '0 manuscripts in the library · 0 sheets' },
    { cards: [card('a', 1, { sheetCount: 1 })], line: '1 manuscript in the library · 1 sheet' },
    { cards: [card('a', 1, { sheetCount: 4 }), card('b', 2, { sheetCount: 7 })], line: '2 manuscripts in the library · 11 sheets' },
  ])('counts line: $line', ({ cards, line }) => {
    expect(countsLine(cards)).toBe(line);
  });

  it.each([
    { scenes: 0, sheets: 1, where: 'desk', caption: '1 sheet' },
    { scenes: 0, sheets: 0, where: 'desk', caption: '0 sheets' },
    { scenes: 1, sheets: 2, where: 'desk', caption: '1 scene · 2 sheets' },
    { scenes: 3, sheets: 12, where: 'One · Opening', caption: '3 scenes · 12 sheets · One · Opening' },
  ])('caption: $caption', ({ scenes, sheets, where, caption }) => {
    expect(captionCounts(card('a', 1, { sceneCount: scenes, sheetCount: sheets, locationLabel: where }))).toBe(caption);
  });
});

describe('folderNumber', () => {
  it('numbers a list from the longest untouched book, and renumbers when a book is opened', () => {
    const list = [card('newest', 30), card('middle', 20), card('oldest', 10)];
    expect(list.map((c) => folderNumber(c, list))).toEqual([3, 2, 1]);
    const reopened = [card('oldest', 40), card('newest', 30), card('middle', 20)];
    expect(reopened.map((c) => `${c.id} ${folderNumber(c, reopened)}`)).toEqual(['oldest 3', 'newest 2', 'middle 1']);
  });

  it('keeps list order among books opened at the same moment', () => {
    const list = [card('a', 5), card('b', 5), card('c', 1)];
    expect(list.map((c) => folderNumber(c, list))).toEqual([2, 3, 1]);
  });
});
