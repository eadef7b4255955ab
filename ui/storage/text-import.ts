import { newId, type SheetRecord } from '../model';
import { shortHash } from './hashing';
import { bookRel, BookPaths } from './layout';
import { stripFrontMatter } from './mirror-import';
import { saveSheet, type SheetFiles } from './sheet-files';
import { fileSheets } from './sheet-order-file';
import { paginateText } from './text-layout';

const UNSAFE_FILE_CHARS = /[<>:"/\\|?*]/g;

/**
 * Keeps an unchanged copy of an imported text file and lays its text out as new sheets,
 * one stack when there is more than one, filed at the end of the chapter or of
 * Unsorted. Returns the new sheet ids.
 */
export async function importText(files: SheetFiles, folder: string, name: string, text: string, chapterId: string | null): Promise<string[]> {
  const originals = bookRel(folder, BookPaths.importOriginals);
  await files.fs.mkdir(originals);
  await files.fs.write(`${originals}/${name.replace(UNSAFE_FILE_CHARS, '_')}-${await shortHash(text)}`, text);
  const grids = paginateText(name.toLowerCase().endsWith('.md') ? stripFrontMatter(text) : text);
  const stackId = grids.length > 1 ? newId() : null;
  const now = Date.now();
  const ids: string[] = [];
  for (const grid of grids) {
    const record: SheetRecord = {
      id: newId(),
      createdAt: now,
      completedAt: now,
      sheet: grid.toJSON() as unknown as SheetRecord['sheet'],
      machine: null,
      sceneId: chapterId,
      variantOf: null,
      ejectedAt: now,
      stackId,
    };
    await saveSheet(files, folder, record);
    ids.push(record.id);
  }
  await fileSheets(files, folder, ids, { chapterId });
  return ids;
}
