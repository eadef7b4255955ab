// Where the book views get the plain text of a stored sheet. Kept behind this one
// function so that the views need not know where the text comes from.
import { sheetRecordText, type SheetOrder } from '../../model';
import type { LibraryStore } from '../../storage';

export type SheetSource = Pick<LibraryStore, 'loadSheet' | 'loadSheetFacts'>;

/** The text of a sheet, or null when the sheet does not exist or cannot be read. */
export type SheetTextLoader = (sheetId: string) => Promise<string | null>;

/**
 * A loader for one render of a book view. The texts of the book's filed sheets are read
 * once, on the first call, from the book's sheet facts (one summary file instead of a
 * record per sheet); a sheet not among them is read from its own record. A book whose
 * summary is missing or stale gets its facts only once every record is read, seconds in
 * a long book: a sheet asked for before they come (the pages in view) is read from its
 * own record meanwhile, so that the writer can start reading at once.
 */
export function sheetTextLoader(store: SheetSource, folder: string, order: SheetOrder, options: { factsWaitMs?: number } = {}): SheetTextLoader {
  const factsWaitMs = options.factsWaitMs ?? 250;
  let texts: ReadonlyMap<string, string> | null = null;
  let facts: Promise<void> | null = null;
  const readFacts = (): Promise<void> =>
    (facts ??= store.loadSheetFacts(folder, order).then(
      (found) => {
        texts = new Map(found.map((sheet) => [sheet.id, sheet.text]));
      },
      // one record that cannot be read stops the whole read: every sheet is then read on its own
      () => {
        texts = new Map();
      },
    ));
  const fromRecord = async (sheetId: string): Promise<string | null> => {
    try {
      const record = await store.loadSheet(folder, sheetId);
      return record ? sheetRecordText(record) : null;
    } catch {
      // the view leaves the sheet out (or keeps its placeholder); the store reports its own failures
      return null;
    }
  };
  return async (sheetId) => {
    const reading = readFacts();
    if (!texts) await Promise.race([reading, new Promise((resolve) => setTimeout(resolve, factsWaitMs))]);
    const known = texts?.get(sheetId);
    return known !== undefined ? known : fromRecord(sheetId);
  };
}
