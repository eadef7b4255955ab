// A small book with fixed ids and times, shared by the mirror and store tests.
import type { LibraryStore } from '../library-store';
import type { BookRecord, Desk, Journal, SheetOrder, SheetRecord, StructureNode } from '../../model';
import { paginateText } from '../text-layout';

export const T0 = Date.UTC(2024, 4, 1, 9, 30, 0);

export function typedSheet(id: string, text: string, extra: Partial<SheetRecord> = {}): SheetRecord {
  return {
    id,
    createdAt: T0,
    completedAt: T0 + 60_000,
    sheet: paginateText(text)[0]!.toJSON() as unknown as SheetRecord['sheet'],
    machine: null,
    sceneId: null,
    variantOf: null,
    ejectedAt: T0 + 60_000,
    stackId: null,
    ...extra,
  };
}

export function sampleBook(): BookRecord {
  return {
    id: 'b0000000-0000-4000-8000-000000000001',
    folderName: 'Book',
    title: 'The Long Road',
    status: 'book',
    spark: { text: 'A road that never ends.', writtenAt: T0 },
    promise: '',
    lastPlace: { sceneId: null, sheetId: null, row: 6, col: 10, mode: 'scene' },
    createdAt: T0,
    updatedAt: T0,
    preview: '',
    sheetCount: 0,
  };
}

export const PART_ID = 'p0000000-0000-4000-8000-000000000001';
export const CHAPTER_A = 'c1111111-0000-4000-8000-000000000001';
export const CHAPTER_B = 'c2222222-0000-4000-8000-000000000002';
export const LOOSE_CHAPTER = 'c3333333-0000-4000-8000-000000000003';

export function sampleStructure(): StructureNode[] {
  return [
    { id: PART_ID, kind: 'part', title: 'One', intent: '', change: '', parentId: null, order: 0 },
    { id: CHAPTER_A, kind: 'scene', title: 'Act 1: Dawn', intent: '', change: '', parentId: PART_ID, order: 1 },
    { id: CHAPTER_B, kind: 'scene', title: '', intent: '', change: '', parentId: PART_ID, order: 2 },
    { id: LOOSE_CHAPTER, kind: 'scene', title: 'Epilogue', intent: '', change: '', parentId: null, order: 3 },
  ];
}

export const SHEET_1 = '51111111-0000-4000-8000-000000000001';
export const SHEET_2 = '52222222-0000-4000-8000-000000000002';
export const SHEET_3 = '53333333-0000-4000-8000-000000000003';

export function sampleSheets(): SheetRecord[] {
  return [
    typedSheet(SHEET_1, 'It was late.\nThe road was long.', { sceneId: CHAPTER_A }),
    typedSheet(SHEET_2, 'Morning came.', { sceneId: CHAPTER_A, stackId: 'a0000000-0000-4000-8000-00000000000a' }),
    typedSheet(SHEET_3, 'A loose page\n\nwith a gap.'),
  ];
}

export function sampleOrder(): SheetOrder {
  return { byScene: { [CHAPTER_A]: [SHEET_1, SHEET_2], [CHAPTER_B]: [] }, unsorted: [SHEET_3] };
}

export function sampleJournal(): Journal {
  return {
    entries: [
      { id: 'j2', createdAt: new Date(2024, 4, 1, 18, 5, 9).getTime(), text: 'Evening: two pages.' },
      { id: 'j1', createdAt: new Date(2024, 4, 1, 12, 30, 45).getTime(), text: 'Started the road.' },
      { id: 'j0', createdAt: new Date(2024, 3, 30, 7, 0, 0).getTime(), text: 'Planning.' },
    ],
  };
}

export function sampleDesk(): Desk {
  const sticker = (id: string, text: string) => ({
    id,
    kind: 'sticker' as const,
    x: 0,
    y: 0,
    rotation: 0,
    color: '#f5e6a8',
    text,
    tags: [],
    nearSceneId: null,
    sheetId: null,
    createdAt: T0,
  });
  return {
    items: [sticker('d1111111-0000-4000-8000-000000000001', 'Remember the bridge.\nAnd the river.'), sticker('d2222222-0000-4000-8000-000000000002', '   ')],
    links: [],
  };
}

/** A book made through the store with a sheet per id, "words of sheet N", all in Unsorted; returns its id. */
export async function bookOfTypedSheets(store: LibraryStore, title: string, ids: readonly string[]): Promise<string> {
  const book = await store.createBook(title);
  for (const [i, id] of ids.entries()) await store.saveSheet(book.folderName, typedSheet(id, `words of sheet ${i + 1}`));
  const opened = (await store.loadBook(book.id))!;
  opened.order.unsorted = [...ids];
  await store.saveOrder(book.folderName, opened.order, false);
  return book.id;
}
