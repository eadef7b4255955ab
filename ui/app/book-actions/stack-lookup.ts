import { deskSheetIds, filedSheetIds, type OpenBook } from '../../model';
import type { LibraryStore } from '../../storage';
import type { StackLookupMap } from './context';

/** Sheets lying on the desk that are not filed in the book's order, each once. */
function deskOnlySheetIds(book: OpenBook, filed: ReadonlySet<string>): string[] {
  const ids = new Set<string>();
  for (const item of book.desk.items) for (const id of deskSheetIds(item)) if (!filed.has(id)) ids.add(id);
  return [...ids];
}

/**
 * The stack of every sheet the book shows. Filed sheets come from the book's sheet
 * facts (its summary file, not a thousand records); only sheets lying on the desk
 * alone are read one by one. A sheet whose record is missing is left out, so it counts
 * as loose. A record that cannot be read is reported (once per build, not once per
 * damaged file) and left out too, so that one damaged file does not keep the writer
 * out of the book.
 */
export async function buildStackLookup(store: LibraryStore, book: OpenBook): Promise<StackLookupMap> {
  const folder = book.book.folderName;
  const filed = filedSheetIds(book.order);
  const lookup: StackLookupMap = new Map();
  let reported = false;
  const report = (failure: unknown): void => {
    if (!reported) store.onError(failure);
    reported = true;
  };
  const one = async (id: string): Promise<void> => {
    try {
      const sheet = await store.loadSheet(folder, id);
      if (sheet) lookup.set(id, sheet.stackId ?? null);
    } catch (failure) {
      report(failure);
    }
  };
  try {
    const facts = new Map((await store.loadSheetFacts(folder, book.order)).map((sheet) => [sheet.id, sheet]));
    for (const id of filed) {
      const sheet = facts.get(id);
      if (sheet) lookup.set(id, sheet.stackId);
    }
  } catch (failure) {
    // one record that cannot be read stops the whole read: the others are read one by one
    report(failure);
    for (const id of filed) await one(id);
  }
  for (const id of deskOnlySheetIds(book, new Set(filed))) await one(id);
  return lookup;
}
