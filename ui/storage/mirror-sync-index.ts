import type { StorageBackend } from './backend';
import { moveToTrash } from './housekeeping';
import { encodeRecord } from './json-encoding';
import { DataFiles, dataPath } from './layout';
import { readText, soundRecord } from './record-files';
import { idAt, mapAt, numberAt, objectAt, textAt, type Shape } from './record-shapes';

export interface MdSyncEntry {
  sha256: string;
  sheetId?: string;
  baseText: string;
}

export interface MdSyncIndex {
  updatedAt: number;
  paths: Record<string, MdSyncEntry>;
}

export interface MirrorFile {
  rel: string;
  content: string;
  sheetId?: string;
  /** Left as this run last wrote it: neither read nor written now. */
  unchanged?: boolean;
}

const entryShape: Shape<MdSyncEntry> = (value, where) => {
  const entry = objectAt(value, where);
  textAt(entry.sha256, `${where}.sha256`, 64);
  if (entry.sheetId !== undefined) idAt(entry.sheetId, `${where}.sheetId`);
  if (entry.baseText !== undefined) textAt(entry.baseText, `${where}.baseText`);
  return entry as unknown as MdSyncEntry;
};

const indexShape: Shape<MdSyncIndex> = (value, where) => {
  const index = objectAt(value, where);
  numberAt(index.updatedAt, `${where}.updatedAt`);
  mapAt(index.paths, `${where}.paths`, entryShape);
  return index as unknown as MdSyncIndex;
};

/**
 * The sync index, or a fresh one when there is none. A damaged index (a write cut off)
 * goes to the trash: without it nothing is read back from the mirror, and the next
 * mirror write moves every file it would replace that it cannot vouch for to the trash
 * first, so an outside edit is kept either way.
 */
export async function readMdSync(backend: StorageBackend, book: string): Promise<MdSyncIndex> {
  const path = dataPath(book, DataFiles.mdSync);
  if (!(await backend.exists(path))) return { updatedAt: 0, paths: {} };
  const index = soundRecord(await readText(backend, path), indexShape);
  if (index) return index;
  await moveToTrash(backend, book, path);
  return { updatedAt: 0, paths: {} };
}

export async function writeMdSync(backend: StorageBackend, book: string, index: MdSyncIndex): Promise<void> {
  index.updatedAt = Date.now();
  await backend.write(dataPath(book, DataFiles.mdSync), encodeRecord(index));
}
