// Where the book views get the plain text of a stored sheet. Kept behind this one
// function so that a faster per-book read of sheet texts can take its place without
// touching the views.
import { sheetRecordText } from '../model';
import type { LibraryStore } from '../../storage';

export type SheetSource = Pick<LibraryStore, 'loadSheet'>;

/** The text of a sheet, or null when the sheet does not exist or cannot be read. */
export type SheetTextLoader = (sheetId: string) => Promise<string | null>;

export function sheetTextLoader(store: SheetSource, folder: string): SheetTextLoader {
  return async (sheetId) => {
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
