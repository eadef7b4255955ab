// The book's reading order as exports see it: parts in structure order with their
// chapters, then the chapters outside any part; only chapters that hold sheets carry text.
import { chaptersOf, looseChapters, partsOf, type DeskItem, type SheetOrder, type StructureNode } from '../model';
import type { TocEntry } from './document';

export interface OutlineChapter {
  part: StructureNode | null;
  chapter: StructureNode;
  sheetIds: readonly string[];
}

type Outlined = { structure: readonly StructureNode[]; order: SheetOrder };

/** Every part and chapter for the contents list, chapters without sheets included. */
export function outlineEntries(structure: readonly StructureNode[]): TocEntry[] {
  const entries: TocEntry[] = [];
  for (const part of partsOf(structure)) {
    entries.push({ text: part.title, level: 'part' });
    for (const chapter of chaptersOf(structure, part.id)) entries.push({ text: chapter.title, level: 'chapter' });
  }
  for (const chapter of looseChapters(structure)) entries.push({ text: chapter.title, level: 'chapter' });
  return entries;
}

function allChapters(structure: readonly StructureNode[]): Array<{ part: StructureNode | null; chapter: StructureNode }> {
  const found: Array<{ part: StructureNode | null; chapter: StructureNode }> = [];
  for (const part of partsOf(structure)) {
    for (const chapter of chaptersOf(structure, part.id)) found.push({ part, chapter });
  }
  for (const chapter of looseChapters(structure)) found.push({ part: null, chapter });
  return found;
}

/** The chapters that hold at least one sheet, in reading order, each with its sheet ids. */
export function outlineChapters(book: Outlined): OutlineChapter[] {
  const chapters: OutlineChapter[] = [];
  for (const { part, chapter } of allChapters(book.structure)) {
    const sheetIds = book.order.byScene[chapter.id] ?? [];
    if (sheetIds.length > 0) chapters.push({ part, chapter, sheetIds });
  }
  return chapters;
}

/** Every sheet id of every chapter in reading order, each once. */
export function chapterSheetIds(book: Outlined): string[] {
  const seen = new Set<string>();
  for (const { chapter } of allChapters(book.structure)) {
    for (const id of book.order.byScene[chapter.id] ?? []) seen.add(id);
  }
  return [...seen];
}

/** The sheet's place in the book's reading order, counting from 1; 1 when it is not there. */
export function sheetOrdinal(book: Outlined, sheetId: string): number {
  let position = 0;
  for (const { sheetIds } of outlineChapters(book)) {
    for (const id of sheetIds) {
      position++;
      if (id === sheetId) return position;
    }
  }
  return 1;
}

/** The note's place among the desk's note cards, counting from 1. */
export function noteOrdinal(items: readonly DeskItem[], noteId: string): number {
  const stickers = items.filter((item) => item.kind === 'sticker');
  const index = stickers.findIndex((item) => item.id === noteId);
  if (index >= 0) return index + 1;
  return Math.max(1, stickers.length);
}
