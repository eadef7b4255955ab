import type { StorageBackend } from './backend';
import { RECORD_SHAPES } from './book-files';
import type { SheetRecord } from '../model';
import { forgetWrittenText, keepTextInTrash, listFilesRecursive, moveToTrash, saveRevisionOfText } from './housekeeping';
import { DATA_FOLDER, DataFiles, RecordFiles, TRASH_FOLDER, bookRel, dataPath, nameInPath } from './layout';
import { isSoundRecord, readText } from './record-files';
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
    const folder = sub === '' ? dataPath(book) : dataPath(book, sub);
    if (!(await fs.exists(folder))) continue;
    // every copy is read before any is acted on: writing a file lets the host remove the copies of killed writes of it
    const copies: { name: string; copyPath: string; isLog: boolean; copy: string }[] = [];
    for (const entry of await fs.list(folder)) {
      const name = entry.is_dir ? null : leftoverTarget(entry.name);
      if (name === null) continue;
      const copyPath = `${folder}/${entry.name}`;
      const isLog = sub === RecordFiles.history && name === DataFiles.opsLog.slice(RecordFiles.history.length + 1);
      // the log is read as far as it is text: a line cut inside a character stops nothing
      copies.push({ name, copyPath, isLog, copy: isLog ? await fs.read(copyPath, { lossy: true }) : await readText(fs, copyPath) });
    }
    for (const { name, copyPath, isLog, copy } of copies) {
      const path = `${folder}/${name}`;
      const read = (at: string) => (isLog ? fs.read(at, { lossy: true }) : readText(fs, at));
      const current = (await fs.exists(path)) ? await read(path) : null;
      let restore = false;
      let newerSheet = false;
      if (isLog) {
        restore = logCopyIsNewer(current, copy);
      } else {
        const shape = shapeFor(sub, name);
        restore = shape !== null && isSoundRecord(copy, shape) && (current === null || !isSoundRecord(current, shape));
        // A whole sheet whose save was cut off just before it replaced the file: the copy is
        // the newer text, which the writer typed last. It takes the file's place and the
        // text before it is kept as an earlier version.
        newerSheet = !restore && sub === RecordFiles.sheets && current !== null && copy !== current && isSoundRecord(copy, sheetRecordShape);
      }
      if (newerSheet) {
        const older = JSON.parse(current!) as SheetRecord;
        await saveRevisionOfText(fs, book, older, current!);
        forgetWrittenText(fs, book, path);
        await fs.write(path, copy);
        if (await fs.exists(copyPath)) await fs.remove(copyPath);
        restored.push(path);
      } else if (restore) {
        if (current !== null) await moveToTrash(fs, book, path);
        forgetWrittenText(fs, book, path);
        await fs.write(path, copy);
        if (await fs.exists(copyPath)) await fs.remove(copyPath);
        restored.push(path);
      } else {
        if (await fs.exists(copyPath)) await moveToTrash(fs, book, copyPath);
        else await keepTextInTrash(fs, book, copyPath, copy);
      }
    }
  }
  await trashStrayCopies(fs, book);
  return restored;
}

/**
 * Copies left beside the Markdown mirror, the revisions and the conflicts: the mirror is
 * written again from the records, and a revision or conflict cut off before it was renamed
 * was never relied on. They go to the trash, where their text stays.
 */
async function trashStrayCopies(fs: StorageBackend, book: string): Promise<void> {
  const copies: string[] = [];
  for (const entry of await fs.list(book)) {
    const path = bookRel(book, entry.name);
    if (entry.is_dir && entry.name !== DATA_FOLDER && entry.name !== TRASH_FOLDER) copies.push(...(await listFilesRecursive(fs, path)));
    else if (!entry.is_dir) copies.push(path);
  }
  const mirrorCopies = copies.filter((path) => leftoverTarget(nameInPath(path))?.endsWith('.md'));
  const recordCopies: string[] = [];
  for (const folder of [DataFiles.revisions, DataFiles.conflicts]) {
    for (const path of await listFilesRecursive(fs, dataPath(book, folder))) {
      if (leftoverTarget(nameInPath(path))?.endsWith('.json')) recordCopies.push(path);
    }
  }
  for (const path of [...mirrorCopies, ...recordCopies]) await moveToTrash(fs, book, path);
}
