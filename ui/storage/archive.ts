import type { StorageBackend } from './backend';
import { contentHash } from './hashing';
import { appendOp, listFilesRecursive } from './housekeeping';
import { encodeRecord } from './json-encoding';
import { ARCHIVE_FOLDER } from './layout';

export interface ArchiveManifest {
  createdAt: number;
  source: string;
  files: { path: string; sha256: string }[];
}

/** 2024-05-01T12:30:45.123Z becomes 2024-05-01T12-30-45: safe in every file system. */
export function archiveStamp(now: number): string {
  return new Date(now).toISOString().replace(/[:.]/g, '-').slice(0, 19);
}

/** Copies the whole book folder, data folder and trash included, into the workspace archive. */
export async function archiveBook(backend: StorageBackend, book: string): Promise<string> {
  const destination = `${ARCHIVE_FOLDER}/${book}--${archiveStamp(Date.now())}`;
  await backend.mkdir(ARCHIVE_FOLDER);
  await backend.mkdir(destination);
  const manifest: ArchiveManifest = { createdAt: 0, source: book, files: [] };
  for (const path of await listFilesRecursive(backend, book)) {
    const text = await backend.read(path);
    const copy = `${destination}/${path}`;
    await backend.mkdir(copy.slice(0, copy.lastIndexOf('/')));
    await backend.write(copy, text);
    manifest.files.push({ path, sha256: await contentHash(text) });
  }
  manifest.createdAt = Date.now();
  await backend.write(`${destination}/manifest.json`, encodeRecord(manifest));
  await appendOp(backend, book, { at: Date.now(), kind: 'backup', path: destination });
  return destination;
}
