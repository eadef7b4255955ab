import type { StorageBackend } from './backend';

// The checksum index, the operations log and the pending marker are read, changed and
// written back whole. Two such updates of one book running at once would lose the
// earlier one's entry, so every update of a book's housekeeping files waits for the
// previous one. The chains hang off the backend, so two stores on one backend share them.
const chains = new WeakMap<StorageBackend, Map<string, Promise<unknown>>>();

export function withBookLock<T>(backend: StorageBackend, book: string, operation: () => Promise<T>): Promise<T> {
  let perBook = chains.get(backend);
  if (!perBook) {
    perBook = new Map();
    chains.set(backend, perBook);
  }
  const previous = perBook.get(book) ?? Promise.resolve();
  const run = previous.then(operation, operation);
  const settled = run.catch(() => undefined);
  perBook.set(book, settled);
  void settled.then(() => {
    if (perBook.get(book) === settled) perBook.delete(book);
  });
  return run;
}
