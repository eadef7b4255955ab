import { type BookEntry, type LibraryIndex } from '../model';
import type { StorageBackend } from './backend';
import { archiveStamp } from './archive';
import { ARCHIVE_FOLDER, LIBRARY_FILE } from './layout';
import { leftoverTarget } from './leftovers';
import { persistError } from './persist-error';
import { isSoundRecord, parseRecord, readText, soundRecord } from './record-files';
import { bookEntryShape, bookRecordShape, libraryIndexShape } from './record-shapes';
import { DATA_FOLDER, RecordFiles } from './layout';
import { StoreNotice } from './store-notices';
import { syncCopyOf } from './sync-copies';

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
 * Two lists of the library joined: every book either lists stays, keyed by its id; for a
 * book both list, this side's entry is kept, opened last where the other was opened later.
 */
export function joinLibraryIndexes(mine: LibraryIndex, theirs: LibraryIndex): LibraryIndex {
  const books = mine.books.map((entry) => ({ ...entry }));
  for (const other of theirs.books) {
    const own = books.find((entry) => entry.id === other.id);
    if (!own) books.push({ ...other });
    else own.lastOpened = Math.max(own.lastOpened, other.lastOpened);
  }
  return { ...mine, books };
}

/** What joining found: books brought back into the list, and the other computers' copies of it that were joined in. */
export interface LibraryJoin {
  added: { folder: string; from: string }[];
  copies: string[];
}

/**
 * Another computer's copies of the library list (left by a file-sync program) are joined
 * into it, and books whose folders hold a sound record but which the list lacks are
 * listed again: a list written on one computer never hides a book made on another.
 */
export async function joinWhatTheListLacks(fs: StorageBackend, index: LibraryIndex): Promise<LibraryJoin> {
  const join: LibraryJoin = { added: [], copies: [] };
  const listed = new Set(index.books.map((entry) => entry.id));
  const add = (entry: BookEntry, from: string): void => {
    if (listed.has(entry.id) || index.books.some((other) => other.folderName === entry.folderName)) return;
    listed.add(entry.id);
    index.books.push(entry);
    join.added.push({ folder: entry.folderName, from });
  };
  const root = await fs.list('');
  for (const entry of root) {
    if (entry.is_dir || syncCopyOf(entry.name)?.original !== LIBRARY_FILE) continue;
    const copy = soundRecord(await readText(fs, entry.name), libraryIndexShape);
    if (copy) {
      for (const [i, other] of copy.books.entries()) {
        try {
          add(bookEntryShape(other, `books[${i}]`), entry.name);
        } catch {
          // an entry that names no book is no book to bring back
        }
      }
    }
    // kept as it was, like every earlier form of the list
    await keepCopy(fs, await readText(fs, entry.name));
    await fs.remove(entry.name);
    join.copies.push(entry.name);
  }
  for (const entry of root) {
    if (!entry.is_dir || entry.name.startsWith('.') || entry.name === ARCHIVE_FOLDER || index.books.some((other) => other.folderName === entry.name)) continue;
    const path = `${entry.name}/${DATA_FOLDER}/${RecordFiles.project}`;
    if (!(await fs.exists(path))) continue;
    const book = soundRecord(await readText(fs, path).catch(() => ''), bookRecordShape);
    if (book) add({ id: book.id, folderName: entry.name, lastOpened: book.updatedAt }, entry.name);
  }
  return join;
}

export function libraryJoinNotice(join: LibraryJoin): StoreNotice {
  const names = join.added.map((added) => `\u201c${added.folder}\u201d`).join(', ');
  const message =
    join.added.length > 0
      ? `The library list did not show ${join.added.length === 1 ? 'the book' : 'the books'} ${names}, probably because it was saved on another computer meanwhile. ${join.added.length === 1 ? 'It is' : 'They are'} listed again; nothing was lost.`
      : 'Another computer\u2019s copy of the library list was joined with this one; nothing was lost.';
  return new StoreNotice('library-joined', '', message, [
    ...join.added.map((added) => ({ path: added.folder, done: 'listed again in the library' })),
    ...join.copies.map((copy) => ({ path: copy, done: `joined into ${LIBRARY_FILE} and kept in ${ARCHIVE_FOLDER}` })),
  ]);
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
