// A library laid out on disk directly, for the benchmarks: books of typed sheets in the
// workspace layout, written without the store (the set-up is not what is measured).
import { createHash } from 'node:crypto';
import { link, mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import type { SheetRecord } from '../../ui/model/index';
import { newBookRecord, newId } from '../../ui/model/index';
import { DataFiles, encodeCompact, encodeRecord, paginateText, sheetFacts } from '../../ui/storage';

export const LIBRARY_LINE = 'The quick brown fox jumps over the lazy dog and keeps running';

export function librarySheet(id: string, text: string, sceneId: string | null = null): SheetRecord {
  const now = Date.now();
  return { id, createdAt: now, completedAt: now, sheet: paginateText(text)[0]!.toJSON() as unknown as SheetRecord['sheet'], machine: null, sceneId, variantOf: null, ejectedAt: now, stackId: null };
}

export interface LibraryShape {
  books: number;
  /** Sheets in Unsorted of every book. */
  sheets: number;
  sheetLines: number;
  /** Whether every book has its sheet summary, as one the program has opened before does. */
  summaries?: boolean;
  /** The sheets filed evenly into this many chapters instead of Unsorted, for a book to bind and export. */
  chapters?: number;
}

function chapterOutline(ids: readonly string[], chapters: number): { structure: object[]; byScene: Record<string, string[]> } {
  const per = Math.ceil(ids.length / chapters);
  const structure = Array.from({ length: chapters }, (_, i) => ({ id: newId(), kind: 'scene', title: `Chapter ${i + 1}`, intent: '', change: '', parentId: null, order: i }));
  const byScene = Object.fromEntries(structure.map((node, i) => [node.id, ids.slice(i * per, (i + 1) * per)]));
  return { structure, byScene };
}

/** Lays the library out under root and returns the book ids, in the index's order ("Book 1" first). */
export async function layOutLibrary(root: string, shape: LibraryShape): Promise<string[]> {
  const ids = Array.from({ length: shape.sheets }, () => newId());
  const text = Array.from({ length: shape.sheetLines }, () => LIBRARY_LINE).join('\n');
  const firstSheets = path.join(root, 'Book 1', '.clattern', 'sheets');
  await mkdir(firstSheets, { recursive: true });
  const summary: Record<string, object> = {};
  // one outline for every book: the books share their sheet files
  const outline = shape.chapters ? chapterOutline(ids, shape.chapters) : { structure: [], byScene: {} };
  const chapterOf = new Map(Object.entries(outline.byScene).flatMap(([scene, sheets]) => sheets.map((id) => [id, scene] as const)));
  for (const [i, id] of ids.entries()) {
    const record = librarySheet(id, `${i} ${text}`, chapterOf.get(id) ?? null);
    const file = encodeRecord(record);
    await writeFile(path.join(firstSheets, `${id}.json`), file);
    if (shape.summaries) summary[id] = { ...sheetFacts(record), sha256: createHash('sha256').update(file, 'utf8').digest('hex') };
  }
  const index = { format: 5, books: [] as { id: string; folderName: string; lastOpened: number }[], lastBookId: null as string | null };
  const bookIds: string[] = [];
  for (let b = 1; b <= shape.books; b++) {
    const folder = `Book ${b}`;
    const data = path.join(root, folder, '.clattern');
    if (b > 1) {
      await mkdir(path.join(data, 'sheets'), { recursive: true });
      // the same sheets in every book, hard-linked: equal reading cost, a twentieth of the disk
      for (const id of ids) await link(path.join(firstSheets, `${id}.json`), path.join(data, 'sheets', `${id}.json`));
    }
    const book = newBookRecord(folder, folder);
    await writeFile(path.join(data, 'project.json'), encodeRecord(book));
    await writeFile(path.join(data, 'structure.json'), encodeRecord(outline.structure));
    await writeFile(path.join(data, 'order.json'), encodeRecord({ byScene: outline.byScene, unsorted: shape.chapters ? [] : ids }));
    await writeFile(path.join(data, 'desk.json'), encodeRecord({ items: [], links: [] }));
    await writeFile(path.join(data, 'journal.json'), encodeRecord({ entries: [] }));
    if (shape.summaries) await writeFile(path.join(data, DataFiles.sheetSummary), encodeCompact({ format: 1, sheets: summary }));
    index.books.push({ id: book.id, folderName: folder, lastOpened: Date.now() });
    bookIds.push(book.id);
  }
  await writeFile(path.join(root, 'library.json'), encodeRecord(index));
  return bookIds;
}
