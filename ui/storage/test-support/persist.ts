import type { OpenBook } from '../../books';
import type { LibraryStore } from '../library-store';

/** What the application's automatic save writes for the open book: its records, then the mirror once. */
export async function persistOpenBook(store: LibraryStore, open: OpenBook): Promise<void> {
  const folder = open.book.folderName;
  await store.saveBook(open.book, false);
  await store.saveStructure(folder, open.structure, false);
  await store.saveOrder(folder, open.order, false);
  await store.saveDesk(folder, open.desk, false);
  await store.saveJournal(folder, open.journal, false);
  await store.writeMirrors(folder);
}
