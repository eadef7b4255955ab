import { chaptersOf, looseChapters, partsOf } from './structure';
import type { SheetOrder, StructureNode } from './records';

// The book as a reader meets it: parts in structure order, each followed by its
// chapters, and the chapters outside any part at the end, wherever they stand in the
// structure. The bound view and every exported book read the outline the same way.

export interface OutlineEntry {
  kind: 'part' | 'chapter';
  id: string;
  title: string;
  /** A chapter without any filed sheet; parts are never empty. */
  empty: boolean;
}

export interface OutlineChapter {
  part: StructureNode | null;
  chapter: StructureNode;
}

type Outlined = { structure: readonly StructureNode[]; order: SheetOrder };

function chapterIsEmpty(order: SheetOrder, chapterId: string): boolean {
  const ids = Object.prototype.hasOwnProperty.call(order.byScene, chapterId) ? order.byScene[chapterId] : undefined;
  return !Array.isArray(ids) || ids.length === 0;
}

/** Every part and chapter, with the part each chapter belongs to. */
function outlineWithParts(book: Outlined): { entry: OutlineEntry; part: StructureNode | null; node: StructureNode }[] {
  const listed = new Set<string>();
  const rows: { entry: OutlineEntry; part: StructureNode | null; node: StructureNode }[] = [];
  const addChapter = (chapter: StructureNode, part: StructureNode | null) => {
    if (listed.has(chapter.id)) return;
    listed.add(chapter.id);
    rows.push({ entry: { kind: 'chapter', id: chapter.id, title: chapter.title, empty: chapterIsEmpty(book.order, chapter.id) }, part, node: chapter });
  };
  for (const part of partsOf(book.structure)) {
    rows.push({ entry: { kind: 'part', id: part.id, title: part.title, empty: false }, part: null, node: part });
    for (const chapter of chaptersOf(book.structure, part.id)) addChapter(chapter, part);
  }
  for (const chapter of looseChapters(book.structure)) addChapter(chapter, null);
  return rows;
}

export function outlineEntries(book: Outlined): OutlineEntry[] {
  return outlineWithParts(book).map((row) => row.entry);
}

/** The chapters that hold at least one sheet, in outline order, each with its part. */
export function outlineChapters(book: Outlined): OutlineChapter[] {
  return outlineWithParts(book)
    .filter((row) => row.entry.kind === 'chapter' && !row.entry.empty)
    .map((row) => ({ part: row.part, chapter: row.node }));
}
