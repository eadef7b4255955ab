import type { BookEntry, BookRecord } from '../model';
import { readProject, type BookFiles } from './book-files';
import type { StorageBackend } from './backend';
import { dataPath, RecordFiles } from './layout';
import { StoreNotice } from './store-notices';

// Where a book lives is the library's to say: its entry names the folder. A book record
// that names another folder (copied from another book, edited outside) must not send the
// book's saves there, where they would replace another book's records.

export interface PlacedProject {
  book: BookRecord;
  /** What the record said that the library does not, told to the writer when the book opens. */
  disagreement: StoreNotice | null;
}

/**
 * The book's own record, read from the folder its library entry names, with its folder
 * and id set to the entry's. Null when the folder holds no record.
 */
export async function readPlacedProject(fs: StorageBackend, entry: BookEntry, noteRead?: BookFiles['noteRead']): Promise<PlacedProject | null> {
  const folder = entry.folderName;
  const book = await readProject(fs, folder, noteRead);
  if (!book) return null;
  const wrongFolder = book.folderName !== folder;
  const wrongId = book.id !== entry.id;
  if (!wrongFolder && !wrongId) return { book, disagreement: null };
  const said = [wrongFolder ? `the folder \u201c${book.folderName}\u201d` : '', wrongId ? `the id ${book.id}` : ''].filter(Boolean).join(' and ');
  book.folderName = folder;
  book.id = entry.id;
  const path = dataPath(folder, RecordFiles.project);
  const disagreement = new StoreNotice(
    'record-disagrees',
    folder,
    `The record of \u201c${folder}\u201d names ${said}, which the library does not. The book stays in its own folder \u201c${folder}\u201d, and nothing is written anywhere else.`,
    [{ path, problem: `names ${said}`, done: `kept in \u201c${folder}\u201d; the record is corrected at the next save` }],
  );
  return { book, disagreement };
}
