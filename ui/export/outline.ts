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

/**
 * Every part and chapter for the contents list, chapters without sheets included; a
 * chapter outside every part stands at the parts' level, so that an epilogue after the
 * last part never reads as that part's chapter.
 */
export function outlineEntries(structure: readonly StructureNode[]): TocEntry[] {
  return bookDivisions(structure).flatMap(({ part, chapters }): TocEntry[] => {
    const depth = part ? 1 : 0;
    const listed = chapters.map((chapter): TocEntry => ({ text: chapter.title, level: 'chapter', depth }));
    return part ? [{ text: part.title, level: 'part', depth: 0 }, ...listed] : listed;
  });
}

/** Every part in reading order, each with its chapters, then the chapters outside every part (as a part of null). */
export function bookDivisions(structure: readonly StructureNode[]): Array<{ part: StructureNode | null; chapters: StructureNode[] }> {
  return [
    ...partsOf(structure).map((part) => ({ part, chapters: chaptersOf(structure, part.id) })),
    { part: null, chapters: looseChapters(structure) },
  ];
}

function allChapters(structure: readonly StructureNode[]): Array<{ part: StructureNode | null; chapter: StructureNode }> {
  return bookDivisions(structure).flatMap(({ part, chapters }) => chapters.map((chapter) => ({ part, chapter })));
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
