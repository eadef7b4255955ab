// Where the book views get the plain text of a stored sheet. Kept behind this one
// function so that the views need not know where the text comes from.
import { sheetRecordText, type SheetOrder } from '../model';
import type { LibraryStore } from '../../storage';

export type SheetSource = Pick<LibraryStore, 'loadSheet' | 'loadSheetFacts'>;

/** The text of a sheet, or null when the sheet does not exist or cannot be read. */
export type SheetTextLoader = (sheetId: string) => Promise<string | null>;

/**
 * A loader for one render of a book view. The texts of the book's filed sheets are read
 * once, on the first call, from the book's sheet facts (one summary file instead of a
 * record per sheet); a sheet not among them is read from its own record.
 */
export function sheetTextLoader(store: SheetSource, folder: string, order: SheetOrder): SheetTextLoader {
  let facts: Promise<ReadonlyMap<string, string>> | null = null;
  const filedTexts = (): Promise<ReadonlyMap<string, string>> =>
    (facts ??= store.loadSheetFacts(folder, order).then(
      (found) => new Map(found.map((sheet) => [sheet.id, sheet.text])),
      // one record that cannot be read stops the whole read: every sheet is then read on its own
      () => new Map(),
    ));
  return async (sheetId) => {
    const known = (await filedTexts()).get(sheetId);
    if (known !== undefined) return known;
    try {
      const record = await store.loadSheet(folder, sheetId);
      return record ? sheetRecordText(record) : null;
    } catch {
      // the view leaves the sheet out (or keeps its placeholder); the store reports its own failures
      return null;
    }
  };
}

export { lazyPreviews, type LazyPreviews } from './lazy-previews';
