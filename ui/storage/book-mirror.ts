import { filedSheetIds } from '../model';
import { readProject, readStructure } from './book-files';
import { loadDesk, loadJournal } from './desk-and-journal';
import type { MirrorSheet } from './mirror-format';
import { readMdSync, type MdSyncIndex } from './mirror-sync-index';
import { TRASH_FOLDER } from './layout';
import { recordMirrorSync, writeMarkdownMirror, type MirrorMemo, type MirrorProblems } from './mirror-write';
import { persistError, type PersistError } from './persist-error';
import { storedSheets, updateSummary, type SheetFiles } from './sheet-files';
import { readOrder } from './sheet-order-file';

/** What the mirror of one book wrote in this run: its files, and its sync index as last written. */
export interface MirrorState {
  readonly files: MirrorMemo;
  index?: MdSyncIndex;
}

/**
 * Writes the book's Markdown mirror from its records as they are on disk, and records
 * what it wrote. Sheets come from what is known of them (the sheet summary, this run's
 * reads and writes); `state` is what the mirror wrote earlier in this run.
 */
export async function writeBookMirror(files: SheetFiles, folder: string, state: MirrorState): Promise<void> {
  const book = await readProject(files.fs, folder);
  if (!book) return;
  const structure = await readStructure(files, folder);
  const order = await readOrder(files, folder);
  const journal = await loadJournal(files, folder);
  const desk = await loadDesk(files, folder);
  const sheets: MirrorSheet[] = [];
  for await (const sheet of storedSheets(files, folder, filedSheetIds(order), true)) sheets.push(sheet);
  await updateSummary(files, folder);
  // the index as this run last wrote it; until the new one is written it is not trusted
  const recorded = state.index ?? (await readMdSync(files.fs, folder));
  delete state.index;
  const problems: MirrorProblems = { setAside: [], leftAlone: [] };
  const written = await writeMarkdownMirror(files.fs, folder, { book, structure, order, journal, desk, sheets }, recorded, state.files, problems);
  await recordMirrorSync(files.fs, folder, written, recorded);
  state.index = recorded;
  if (problems.setAside.length > 0 || problems.leftAlone.length > 0) files.report(mirrorProblemsReport(folder, problems));
}

/** One message for everything the mirror could not use, naming each. */
export function mirrorProblemsReport(folder: string, problems: MirrorProblems): PersistError {
  const parts: string[] = [];
  if (problems.setAside.length > 0) parts.push(`moved to ${folder}/${TRASH_FOLDER}, as folioloom cannot use them there: ${problems.setAside.join(', ')}`);
  if (problems.leftAlone.length > 0) parts.push(`left alone, as their names cannot be told from other files: ${problems.leftAlone.join(', ')}`);
  return persistError(folder, undefined, { human: `Files in the book's Markdown folders were in the way: ${parts.join('; ')}.` });
}
