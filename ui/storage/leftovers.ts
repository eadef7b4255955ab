import type { StorageBackend } from './backend';
import { RECORD_SHAPES, twRel } from './book-files';
import { forgetWrittenText, moveToTrash } from './housekeeping';
import { DataFiles, RecordFiles } from './layout';
import { isSoundRecord } from './record-files';
import { cutEntryShape, objectAt, sheetRecordShape, type Shape } from './record-shapes';

// A file is replaced by writing a temporary copy beside it and moving that over it. A
// program killed in between leaves the copy: when the file itself was cut off or is
// missing, the copy holds the whole text that was being saved.

// The host names a copy after its file, a dot, eight random letters or digits and
// ".tmp"; hosts before it used the file's name and ".tmp" alone.
const LEFTOVER = /^(.+?)(\.[a-z0-9]{8})?\.tmp$/;

/** The file a leftover temporary copy was written for, or null when the name is no such copy. */
export function leftoverTarget(name: string): string | null {
  const found = LEFTOVER.exec(name);
  if (!found) return null;
  // "a.json.tmp" is the old form of a copy of "a.json", never a copy of "a" with a random part "json"
  return found[1]!;
}

const anyObject: Shape<unknown> = objectAt;

function shapeFor(folder: string, name: string): Shape<unknown> | null {
  if (folder === RecordFiles.sheets) return name.endsWith('.json') ? sheetRecordShape : null;
  if (folder === RecordFiles.cut) return name.endsWith('.json') ? cutEntryShape : null;
  if (folder !== '') return null;
  if (name === DataFiles.checksums || name === DataFiles.mdSync || name === DataFiles.pending) return anyObject;
  return RECORD_SHAPES[name] ?? null;
}

/** A log is sound when it is at least as long as the copy it would be replaced by and agrees with it. */
function logCopyIsNewer(current: string | null, copy: string): boolean {
  return current === null || (copy.length > current.length && copy.startsWith(current));
}

/**
 * Settles the temporary copies left in a book's data folder. A copy that is sound
 * where its file is missing or damaged takes the file's place (the damaged file goes
 * to the trash); every other copy goes to the trash, where its text stays. Returns the
 * paths of the files restored: each is the trace of an interrupted save.
 */
export async function settleLeftovers(fs: StorageBackend, book: string): Promise<string[]> {
  const restored: string[] = [];
  const folders = ['', RecordFiles.sheets, RecordFiles.cut, RecordFiles.history];
  for (const sub of folders) {
    const folder = sub === '' ? twRel(book) : twRel(book, sub);
    if (!(await fs.exists(folder))) continue;
    for (const entry of await fs.list(folder)) {
      const name = entry.is_dir ? null : leftoverTarget(entry.name);
      if (name === null) continue;
      const copyPath = `${folder}/${entry.name}`;
      const path = `${folder}/${name}`;
      const copy = await fs.read(copyPath);
      const current = (await fs.exists(path)) ? await fs.read(path) : null;
      let restore = false;
      if (sub === RecordFiles.history && name === DataFiles.opsLog.slice(RecordFiles.history.length + 1)) {
        restore = logCopyIsNewer(current, copy);
      } else {
        const shape = shapeFor(sub, name);
        restore = shape !== null && isSoundRecord(copy, shape) && (current === null || !isSoundRecord(current, shape));
      }
      if (restore) {
        if (current !== null) await moveToTrash(fs, book, path);
        forgetWrittenText(fs, book, path);
        await fs.write(path, copy);
        if (await fs.exists(copyPath)) await fs.remove(copyPath);
        restored.push(path);
      } else {
        await moveToTrash(fs, book, copyPath);
      }
    }
  }
  return restored;
}
