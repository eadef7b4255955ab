import { type BookEntry, type LibraryIndex } from '../model';
import type { StorageBackend } from './backend';
import { archiveStamp } from './archive';
import { ARCHIVE_FOLDER, LIBRARY_FILE } from './layout';
import { leftoverTarget } from './leftovers';
import { persistError } from './persist-error';
import { isSoundRecord, parseRecord, readText } from './record-files';
import { bookEntryShape, libraryIndexShape } from './record-shapes';

export const NO_BOOK_LIST = 'library.json is corrupt: no book list';

function soundEntries(index: LibraryIndex): { kept: BookEntry[]; dropped: number } {
  const kept: BookEntry[] = [];
  const ids = new Set<string>();
  for (const [i, entry] of index.books.entries()) {
    try {
      bookEntryShape(entry, `books[${i}]`);
    } catch {
      continue;
    }
    if (ids.has(entry.id)) continue;
    ids.add(entry.id);
    kept.push(entry);
  }
  return { kept, dropped: index.books.length - kept.length };
}

/** A copy of library.json as it was, kept before entries the program cannot use are left out of it. */
async function keepCopy(fs: StorageBackend, text: string): Promise<string> {
  await fs.mkdir(ARCHIVE_FOLDER);
  let stamp = Date.now();
  while (await fs.exists(`${ARCHIVE_FOLDER}/${LIBRARY_FILE}-${archiveStamp(stamp)}`)) stamp += 1000;
  const path = `${ARCHIVE_FOLDER}/${LIBRARY_FILE}-${archiveStamp(stamp)}`;
  await fs.write(path, text);
  return path;
}

/** Temporary copies left beside library.json by writes that were cut off: one takes its place when it alone is sound. */
async function settleLeftovers(fs: StorageBackend): Promise<void> {
  // every copy is read before any is acted on: writing the index lets the host remove the copies of killed writes
  const copies: [string, string][] = [];
  for (const entry of await fs.list('')) {
    if (!entry.is_dir && leftoverTarget(entry.name) === LIBRARY_FILE) copies.push([entry.name, await readText(fs, entry.name)]);
  }
  for (const [copyPath, copy] of copies) {
    const current = (await fs.exists(LIBRARY_FILE)) ? await readText(fs, LIBRARY_FILE) : null;
    if (isSoundRecord(copy, libraryIndexShape) && (current === null || !isSoundRecord(current, libraryIndexShape))) {
      if (current !== null) await keepCopy(fs, current);
      await fs.write(LIBRARY_FILE, copy);
    } else {
      await keepCopy(fs, copy);
    }
    if (await fs.exists(copyPath)) await fs.remove(copyPath);
  }
}

/**
 * The library index, or null when the workspace has none yet. Entries that are no book
 * (null, no id, a folder name that leads out of the workspace) are left out and the
 * writer is told; the file as it was is copied into the archive folder first, since the
 * next index save writes the index without them.
 */
export async function readLibraryIndex(fs: StorageBackend, report: (problem: unknown) => void): Promise<LibraryIndex | null> {
  await settleLeftovers(fs);
  if (!(await fs.exists(LIBRARY_FILE))) return null;
  const text = await readText(fs, LIBRARY_FILE);
  let index: LibraryIndex;
  try {
    index = parseRecord(LIBRARY_FILE, text, libraryIndexShape);
  } catch (failure) {
    const cause = (failure as { cause?: unknown }).cause;
    if (cause instanceof SyntaxError) throw failure;
    throw persistError(LIBRARY_FILE, cause, { human: NO_BOOK_LIST });
  }
  const { kept, dropped } = soundEntries(index);
  if (dropped > 0) {
    const copy = await keepCopy(fs, text);
    index.books = kept;
    report(persistError(LIBRARY_FILE, undefined, { human: `library.json held ${dropped} entr${dropped === 1 ? 'y' : 'ies'} that name no book; they were left out. The file as it was is kept as ${copy}.` }));
  }
  if (index.lastBookId !== null && !index.books.some((entry) => entry.id === index.lastBookId)) index.lastBookId = null;
  index.format = 5;
  return index;
}
