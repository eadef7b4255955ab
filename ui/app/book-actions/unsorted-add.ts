import { newSheetRecord, type OpenBook, type SheetRecord } from '../../model';
import type { LibraryStore } from '../../storage';

export interface UnsortedAddContext {
  store: Pick<LibraryStore, 'saveSheet' | 'saveOrder'>;
  /** The open book; its order is changed in place. */
  book: OpenBook;
}

/**
 * A new blank sheet filed at the end of Unsorted. It takes the size of the grid in the
 * machine, so it fits the machine when the writer opens it.
 */
export async function addUnsortedSheet(context: UnsortedAddContext, gridSize: { cols: number; rows: number }): Promise<SheetRecord> {
  const { store, book } = context;
  const folder = book.book.folderName;
  const sheet = newSheetRecord(gridSize);
  await store.saveSheet(folder, sheet);
  if (!book.order.unsorted.includes(sheet.id)) {
    book.order = { ...book.order, unsorted: [...book.order.unsorted, sheet.id] };
  }
  await store.saveOrder(folder, book.order);
  return sheet;
}
