import type { OpenBook } from '../../model';
import type { LibraryStore } from '../../storage';

// Title page fields change the book record in memory; the next automatic save writes them.

export interface TitlePageEditContext {
  store: Pick<LibraryStore, 'markDirty'>;
  book: OpenBook;
}

export function changeWorkingTitle(context: TitlePageEditContext, text: string, at: number): void {
  context.book.book.workingTitle = text;
  context.book.book.workingNamedAt = at;
  context.store.markDirty();
}

export function changePublication(context: TitlePageEditContext, title: string, date: number | null): void {
  context.book.book.pubTitle = title;
  context.book.book.pubDate = date;
  context.store.markDirty();
}

export function changePromise(context: TitlePageEditContext, text: string): void {
  context.book.book.promise = text;
  context.store.markDirty();
}
