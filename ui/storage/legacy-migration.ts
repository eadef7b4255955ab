import type { StorageBackend } from './backend';
import { bookDirectories, bookRel, dataPath, RecordFiles } from './layout';

export async function ensureBookDirs(fs: StorageBackend, folder: string): Promise<void> {
  for (const path of bookDirectories(folder)) await fs.mkdir(path);
}

async function copyIfExists(fs: StorageBackend, from: string, to: string): Promise<void> {
  if (await fs.exists(from)) await fs.write(to, await fs.read(from));
}

async function copyJsonFiles(fs: StorageBackend, from: string, to: string): Promise<void> {
  if (!(await fs.exists(from))) return;
  await fs.mkdir(to);
  for (const entry of await fs.list(from)) {
    if (!entry.is_dir && entry.name.endsWith('.json')) await copyIfExists(fs, `${from}/${entry.name}`, `${to}/${entry.name}`);
  }
}

/**
 * Copies the records of a book of the older layout into its data folder; the old files
 * stay where they are. Returns whether it did, so the caller can write the mirror and
 * forget what it knew of the book (the copies are plain writes, past the store).
 */
export async function migrateLegacyBook(fs: StorageBackend, folder: string): Promise<boolean> {
  if ((await fs.exists(dataPath(folder, RecordFiles.project))) || !(await fs.exists(bookRel(folder, 'book.json')))) return false;
  await ensureBookDirs(fs, folder);
  await copyIfExists(fs, bookRel(folder, 'book.json'), dataPath(folder, RecordFiles.project));
  for (const file of [RecordFiles.structure, RecordFiles.desk, RecordFiles.journal]) {
    await copyIfExists(fs, bookRel(folder, file), dataPath(folder, file));
  }
  await copyIfExists(fs, bookRel(folder, 'manuscript', 'order.json'), dataPath(folder, RecordFiles.order));
  await copyJsonFiles(fs, bookRel(folder, 'manuscript', 'sheets'), dataPath(folder, RecordFiles.sheets));
  await copyJsonFiles(fs, bookRel(folder, 'cut'), dataPath(folder, RecordFiles.cut));
  return true;
}
