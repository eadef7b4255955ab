import { deskSheetIds, type OpenBook, type SheetRecord } from '../../books/model';
import type { LibraryStore } from '../../storage';
import type { StackLookupMap } from './context';

/**
 * The stack of every sheet the book shows: first the sheets filed in its order, then
 * those that lie only on the desk. A sheet whose record is missing is left out, so it
 * counts as loose. A record that cannot be read is reported once and left out too, so
 * that one damaged file does not keep the writer out of the book.
 */
export async function buildStackLookup(store: LibraryStore, book: OpenBook): Promise<StackLookupMap> {
  const folder = book.book.folderName;
  const lookup: StackLookupMap = new Map();
  let reported = false;
  const report = (failure: unknown) => {
    if (!reported) store.onError(failure);
    reported = true;
  };
  const enter = (sheet: SheetRecord) => lookup.set(sheet.id, sheet.stackId ?? null);
  const loadOne = async (id: string) => {
    try {
      const sheet = await store.loadSheet(folder, id);
      if (sheet) enter(sheet);
    } catch (failure) {
      report(failure);
    }
  };

  try {
    for (const sheet of await store.loadAllSheets(folder, book.order)) enter(sheet);
  } catch {
    // One of them could not be read: take them one by one to find which, keeping the rest.
    lookup.clear();
    const filed = new Set([...book.order.unsorted, ...Object.values(book.order.byScene).flat()]);
    for (const id of filed) await loadOne(id);
  }
  for (const item of book.desk.items) {
    for (const id of deskSheetIds(item)) {
      if (!lookup.has(id)) await loadOne(id);
    }
  }
  return lookup;
}
