import type { StorageBackend } from './backend';
import { encodeRecord } from './json-encoding';
import { DataFiles, dataPath } from './layout';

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
}

export async function readMdSync(backend: StorageBackend, book: string): Promise<MdSyncIndex> {
  const path = dataPath(book, DataFiles.mdSync);
  if (!(await backend.exists(path))) return { updatedAt: 0, paths: {} };
  return JSON.parse(await backend.read(path)) as MdSyncIndex;
}

export async function writeMdSync(backend: StorageBackend, book: string, index: MdSyncIndex): Promise<void> {
  index.updatedAt = Date.now();
  await backend.write(dataPath(book, DataFiles.mdSync), encodeRecord(index));
}
