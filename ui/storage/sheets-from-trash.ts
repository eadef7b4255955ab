import { newId, type SheetRecord } from '../model';
import { isSafeId, parseShaped, sheetRecordShape } from './record-shapes';
import { readRevisions, saveRevision } from './housekeeping';
import { bookRel, TRASH_FOLDER } from './layout';
import { textOfSheet } from './mirror-format';
import { readSheet, saveSheet, type SheetFiles } from './sheet-files';
import { fileSheets } from './sheet-order-file';
import type { NoticeStep } from './store-notices';

// Versions before this one refused every sheet with a line between the whole rows (typed
// at one-and-a-half spacing, or after a half turn of the platen) as damaged, and moved its
// record to the book's trash when the book opened: the sheet went missing from the book,
// or was replaced by an older version of itself. Such a record, as long as the book still
// names the sheet, comes back where it was. It never goes over text typed since: a sheet
// changed after the loss keeps its text, and the one from the trash is placed beside it.

/** A sheet record in the trash keeps its former path in its name: the time, "-", the path with "_" for "/". */
const TRASHED_SHEET = /^\d+-.*_\.clattern_sheets_([^/\\]+)\.json$/;

/** The only reason a sound record was refused before: a cell between whole rows or columns. */
function hasPlaceBetweenWholes(sheet: SheetRecord): boolean {
  return sheet.sheet.cells.some((cell) => !Number.isInteger(cell.row) || !Number.isInteger(cell.col));
}

interface TrashedSheet {
  name: string;
  record: SheetRecord;
}

/** The sound sheet records in the trash that the old check refused, newest move first, one per sheet. */
async function trashedSheets(files: SheetFiles, folder: string, named: ReadonlySet<string>): Promise<TrashedSheet[]> {
  const trash = bookRel(folder, TRASH_FOLDER);
  if (!(await files.fs.exists(trash))) return [];
  const found = new Map<string, TrashedSheet>();
  const entries = (await files.fs.list(trash)).filter((entry) => !entry.is_dir).sort((a, b) => b.name.localeCompare(a.name, 'en', { numeric: true }));
  for (const entry of entries) {
    const id = TRASHED_SHEET.exec(entry.name)?.[1];
    if (!id || !isSafeId(id) || !named.has(id) || found.has(id)) continue;
    let record: SheetRecord;
    try {
      record = parseShaped(await files.fs.read(`${trash}/${entry.name}`), sheetRecordShape);
    } catch {
      continue;
    }
    if (record.id === id && hasPlaceBetweenWholes(record)) found.set(id, { name: entry.name, record });
  }
  return [...found.values()];
}

export interface SheetsBack {
  steps: NoticeStep[];
  /** Whether a copy was filed into the order on disk, which is then to be read again. */
  filedCopies: boolean;
}

/**
 * Brings back the sheets of a book that an earlier version set aside for their lines
 * between the whole rows. `named`: the sheets the book still names (its order, its desk,
 * the sheet last in the machine). A sheet comes back when its text is nowhere in the
 * book: into its own place when that is missing or still holds the older version put
 * there instead, else as a sheet of its own right after it (and the trashed text is also
 * kept among the sheet's earlier versions, so it comes back only once).
 */
export async function bringBackTrashedSheets(files: SheetFiles, folder: string, named: ReadonlySet<string>): Promise<SheetsBack> {
  const steps: NoticeStep[] = [];
  let filedCopies = false;
  for (const { name, record } of await trashedSheets(files, folder, named)) {
    const text = textOfSheet(record);
    const current = await readSheet(files, folder, record.id);
    if (current && textOfSheet(current) === text) continue;
    const revisions = await readRevisions(files.fs, folder, record.id);
    if (revisions.some((revision) => textOfSheet(revision.sheet) === text)) continue;
    const trashed = `${bookRel(folder, TRASH_FOLDER)}/${name}`;
    const untouched = current === null || (revisions[0] !== undefined && textOfSheet(revisions[0].sheet) === textOfSheet(current));
    if (untouched) {
      // the older version put in its place is kept as an earlier version by the save
      await saveSheet(files, folder, { ...record, stackId: current?.stackId ?? record.stackId ?? null });
      steps.push({ path: trashed, done: 'back in its place' });
      continue;
    }
    const copy: SheetRecord = { ...record, id: newId(), variantOf: record.id, stackId: current?.stackId ?? null };
    await saveSheet(files, folder, copy);
    await saveRevision(files.fs, folder, record);
    await fileSheets(files, folder, [copy.id], { after: record.id });
    filedCopies = true;
    steps.push({ path: trashed, done: 'back as a sheet of its own, next to the sheet typed on since' });
  }
  return { steps, filedCopies };
}
