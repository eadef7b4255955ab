import { deskSheetIds, type OpenBook } from '../../books/model';
import type { LibraryStore } from '../../storage';
import type { StackLookupMap } from './context';

/** The sheets the book shows, each once: those filed in its order, then those lying only on the desk. */
function shownSheetIds(book: OpenBook): string[] {
  const ids = new Set([...book.order.unsorted, ...Object.values(book.order.byScene).flat()]);
  for (const item of book.desk.items) for (const id of deskSheetIds(item)) ids.add(id);
  return [...ids];
}

/**
 * The stack of every sheet the book shows. A sheet whose record is missing is left out,
 * so it counts as loose. A record that cannot be read is reported (once per build, not
 * once per damaged file) and left out too, so that one damaged file does not keep the
 * writer out of the book.
 */
export async function buildStackLookup(store: LibraryStore, book: OpenBook): Promise<StackLookupMap> {
  const folder = book.book.folderName;
  const lookup: StackLookupMap = new Map();
  let reported = false;
  for (const id of shownSheetIds(book)) {
    try {
      const sheet = await store.loadSheet(folder, id);
      if (sheet) lookup.set(id, sheet.stackId ?? null);
    } catch (failure) {
      if (!reported) store.onError(failure);
      reported = true;
    }
  }
  return lookup;
}
