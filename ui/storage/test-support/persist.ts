import type { OpenBook } from '../../model';
import type { LibraryStore } from '../library-store';

/**
 * What the application's automatic save writes for the open book: its records, then the
 * mirror once. With statistics, the book's figures are refreshed from its filed sheets in
 * between, as the save does when sheets were filed.
 */
export async function persistOpenBook(store: LibraryStore, open: OpenBook, options: { withStatistics?: boolean } = {}): Promise<void> {
  const folder = open.book.folderName;
  await store.saveBook(open.book, false);
  await store.saveStructure(folder, open.structure, false);
  await store.saveOrder(folder, open.order, false);
  await store.saveDesk(folder, open.desk, false);
  await store.saveJournal(folder, open.journal, false);
  if (options.withStatistics) await store.refreshBookStats(open.book, open.order);
  await store.writeMirrors(folder);
}
