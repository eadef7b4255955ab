// A book on two computers kept in step by a file-sync program: where both changed one
// file, the program keeps the other side's text as a copy beside it (see sync-copies).
// Opening the book settles every such copy in its data folder and Markdown side. What
// holds the writer's words comes into the book: a sheet's other text as an earlier
// version of it (shown under "Earlier versions…", to keep as a sheet of its own), a list
// record joined, the book's record and Markdown files kept in the trash; the
// housekeeping files, which the program makes again, are cleared into the trash quietly.
import type { SheetRecord } from '../model';
import { writeRecordText } from './book-files';
import { contentHash } from './hashing';
import { listFilesRecursive, moveToTrash, saveRevisionOfText, type OutsideChange } from './housekeeping';
import { DATA_FOLDER, DataFiles, RecordFiles, TRASH_FOLDER, bookRel, dataPath, nameInPath } from './layout';
import { textOfSheet } from './mirror-format';
import { readText, soundRecord } from './record-files';
import { mergeRecordTexts } from './record-merge';
import { cutEntryShape, sheetRecordShape } from './record-shapes';
import type { SheetFiles } from './sheet-files';
import { syncCopyOf } from './sync-copies';

/** Files the program makes again from the records, or that hold no words of the writer's own. */
const HOUSEKEEPING = new Set<string>([
  DataFiles.checksums,
  DataFiles.mdSync,
  DataFiles.pending,
  DataFiles.sheetSummary,
  DataFiles.keystrokes,
  nameInPath(DataFiles.opsLog),
]);

async function settleSheetCopy(files: SheetFiles, book: string, path: string, copyPath: string, copyText: string): Promise<OutsideChange | null> {
  const copy = soundRecord(copyText, sheetRecordShape);
  if (!copy) {
    await moveToTrash(files.fs, book, copyPath);
    return { path, outcome: 'kept-both' };
  }
  const current = (await files.fs.exists(path)) ? soundRecord(await readText(files.fs, path), sheetRecordShape) : null;
  if (!current) {
    // the sheet itself is gone or damaged: the copy is the sheet
    await writeRecordText(files.fs, path, copyText, 'sheet');
    files.cache.forget(book);
    await files.fs.remove(copyPath);
    return { path, outcome: 'kept-theirs' };
  }
  if (textOfSheet(copy as SheetRecord) !== textOfSheet(current)) {
    await saveRevisionOfText(files.fs, book, current, copyText, true);
    await files.fs.remove(copyPath);
    return { path, outcome: 'sheet-both' };
  }
  // the same words: nothing to keep apart
  await files.fs.remove(copyPath);
  return null;
}

async function settleRecordCopy(files: SheetFiles, book: string, sub: string, path: string, copyPath: string, copyText: string): Promise<OutsideChange | null> {
  const name = nameInPath(path);
  if (sub === '' && HOUSEKEEPING.has(name)) {
    await moveToTrash(files.fs, book, copyPath);
    return null;
  }
  if (sub === RecordFiles.history) {
    await moveToTrash(files.fs, book, copyPath);
    return null;
  }
  if (sub === RecordFiles.cut && soundRecord(copyText, cutEntryShape) && !(await files.fs.exists(path))) {
    await writeRecordText(files.fs, path, copyText);
    await files.fs.remove(copyPath);
    return { path, outcome: 'kept-theirs' };
  }
  const current = (await files.fs.exists(path)) ? await readText(files.fs, path) : null;
  const joined = current === null ? null : mergeRecordTexts(path, current, copyText);
  if (joined !== null) {
    if (joined !== current) await writeRecordText(files.fs, path, joined);
    await files.fs.remove(copyPath);
    return joined === current ? null : { path, outcome: 'joined' };
  }
  if (current !== null && (await contentHash(current)) === (await contentHash(copyText))) {
    await files.fs.remove(copyPath);
    return null;
  }
  await moveToTrash(files.fs, book, copyPath);
  return { path, outcome: 'kept-both' };
}

/**
 * Settles the sync programs' conflict copies of one book; returns what became of each
 * one the writer is to hear of.
 */
export async function settleSyncCopies(files: SheetFiles, book: string): Promise<OutsideChange[]> {
  const changes: OutsideChange[] = [];
  const dataFolder = dataPath(book);
  for (const sub of ['', RecordFiles.sheets, RecordFiles.cut, RecordFiles.history]) {
    const folder = sub === '' ? dataFolder : dataPath(book, sub);
    if (!(await files.fs.exists(folder))) continue;
    for (const entry of await files.fs.list(folder)) {
      const copy = entry.is_dir ? null : syncCopyOf(entry.name);
      if (!copy) continue;
      const copyPath = `${folder}/${entry.name}`;
      const path = `${folder}/${copy.original}`;
      const copyText = await readText(files.fs, copyPath);
      const change =
        sub === RecordFiles.sheets && copy.original.endsWith('.json')
          ? await settleSheetCopy(files, book, path, copyPath, copyText)
          : await settleRecordCopy(files, book, sub, path, copyPath, copyText);
      if (change) changes.push(change);
    }
  }
  // the Markdown side: a copy may hold words typed in another editor; it is kept in the trash
  for (const path of await listMarkdownSide(files, book)) {
    const copy = syncCopyOf(nameInPath(path));
    if (!copy) continue;
    await moveToTrash(files.fs, book, path);
    changes.push({ path: path.slice(0, path.length - nameInPath(path).length) + copy.original, outcome: 'kept-both' });
  }
  return changes;
}

async function listMarkdownSide(files: SheetFiles, book: string): Promise<string[]> {
  const paths: string[] = [];
  for (const entry of await files.fs.list(book)) {
    if (entry.name === DATA_FOLDER || entry.name === TRASH_FOLDER) continue;
    const path = bookRel(book, entry.name);
    if (entry.is_dir) paths.push(...(await listFilesRecursive(files.fs, path)));
    else paths.push(path);
  }
  return paths;
}
