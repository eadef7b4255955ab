import { compareCutEntries, emptyDesk, type BookRecord, type CutEntry, type Desk, type Journal, type SheetOrder, type StructureNode } from '../model';
import type { StorageBackend } from './backend';
import { moveToTrash, trackedWrite } from './housekeeping';
import { encodeRecord } from './json-encoding';
import { dataPath, RecordFiles, TRASH_FOLDER } from './layout';
import type { PersistError } from './persist-error';
import { setAsideNotice } from './store-notices';
import { parseRecord, readText, UNREADABLE } from './record-files';
import { bookRecordShape, cutEntryShape, deskShape, journalShape, sheetOrderShape, structureShape, type Shape } from './record-shapes';

/** What reading a book's files needs: the backend, and where to tell the writer of a file that had to be set aside. */
export interface BookFiles {
  readonly fs: StorageBackend;
  report(problem: unknown): void;
  /** Hears each record read into the open book, so that a later write can tell whether the file changed since. */
  noteRead?(path: string, text: string): Promise<void>;
}

export function emptyOrder(): SheetOrder {
  return { byScene: {}, unsorted: [] };
}

/** Writes a record: `library.json` plainly, a book's records with their checksum and log entry (whose hash it returns). */
export function writeRecord(fs: StorageBackend, path: string, value: unknown, kind: 'json' | 'sheet' = 'json'): Promise<string | null> {
  return writeRecordText(fs, path, encodeRecord(value), kind);
}

/** `writeRecord` of a record already encoded. */
export async function writeRecordText(fs: StorageBackend, path: string, text: string, kind: 'json' | 'sheet' = 'json'): Promise<string | null> {
  if (!path.includes('/')) {
    await fs.write(path, text);
    return null;
  }
  return trackedWrite(fs, path.slice(0, path.indexOf('/')), path, text, kind);
}

/** The shape of each record file of the data folder, for reading it and for judging a leftover copy of it. */
export const RECORD_SHAPES: Readonly<Record<string, Shape<unknown>>> = {
  [RecordFiles.project]: bookRecordShape,
  [RecordFiles.structure]: structureShape,
  [RecordFiles.order]: sheetOrderShape,
  [RecordFiles.desk]: deskShape,
  [RecordFiles.journal]: journalShape,
};

/**
 * A damaged record is moved to the book's trash, so that nothing written later lands
 * on the only copy of what it held, and the writer is told which file and why.
 */
export async function setAside(files: BookFiles, folder: string, path: string, damage: PersistError, instead: string): Promise<void> {
  await moveToTrash(files.fs, folder, path);
  files.report(setAsideNotice(folder, [{ path, problem: damage.message, done: `moved to ${folder}/${TRASH_FOLDER}; ${instead}` }]));
}

/**
 * A record of the book's data folder. Missing: the fallback. Damaged (cut off, not
 * JSON, wrong shape, or null where a record belongs): set aside, and `instead` gives the
 * value the book goes on with. A file that cannot be read at all fails the call.
 */
export async function readBookRecord<T>(
  files: BookFiles,
  folder: string,
  file: string,
  shape: Shape<T>,
  missing: () => T,
  instead: { note: string; value: () => Promise<T> },
): Promise<T> {
  const path = dataPath(folder, file);
  if (!(await files.fs.exists(path))) return missing();
  const text = await readText(files.fs, path);
  try {
    const record = parseRecord(path, text, shape);
    await files.noteRead?.(path, text);
    return record;
  } catch (damage) {
    await setAside(files, folder, path, damage as PersistError, instead.note);
    return instead.value();
  }
}

/** The book's own record; without it the book cannot open, so a damaged one fails the call (and stays where it is). */
export async function readProject(fs: StorageBackend, folder: string, noteRead?: BookFiles['noteRead']): Promise<BookRecord | null> {
  const path = dataPath(folder, RecordFiles.project);
  if (!(await fs.exists(path))) return null;
  const text = await readText(fs, path);
  const book = parseRecord(path, text, bookRecordShape);
  await noteRead?.(path, text);
  return book;
}

export function readStructure(files: BookFiles, folder: string): Promise<StructureNode[]> {
  return readBookRecord(files, folder, RecordFiles.structure, structureShape, () => [], {
    note: 'the book opened without parts and chapters',
    value: async () => [],
  });
}

export function readDeskRecord(files: BookFiles, folder: string): Promise<Desk> {
  return readBookRecord(files, folder, RecordFiles.desk, deskShape, emptyDesk, { note: 'the desk was cleared', value: async () => emptyDesk() });
}

export function readJournalRecord(files: BookFiles, folder: string): Promise<Journal | null> {
  return readBookRecord<Journal | null>(files, folder, RecordFiles.journal, journalShape, () => null, {
    note: 'the journal opened empty',
    value: async () => ({ entries: [] }),
  });
}

/** The cut entries that read soundly; a damaged one is set aside and told. */
export async function readCutEntries(files: BookFiles, folder: string): Promise<CutEntry[]> {
  const cut = dataPath(folder, RecordFiles.cut);
  if (!(await files.fs.exists(cut))) return [];
  const entries: CutEntry[] = [];
  for (const entry of await files.fs.list(cut)) {
    if (entry.is_dir || !entry.name.endsWith('.json')) continue;
    const path = `${cut}/${entry.name}`;
    try {
      entries.push(parseRecord(path, await readText(files.fs, path), cutEntryShape));
    } catch (damage) {
      if ((damage as PersistError).message === UNREADABLE) throw damage;
      await setAside(files, folder, path, damage as PersistError, 'it is no longer listed among the removed items');
    }
  }
  return entries.sort(compareCutEntries);
}
