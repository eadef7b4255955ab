import type { StorageBackend } from './backend';
import { queueOf } from './keyed-queue';

// The checksum index, the operations log and the pending marker are read, changed and
// written back whole. Two such updates of one book running at once would lose the
// earlier one's entry, so every update of a book's housekeeping files waits for the
// previous one. The queue hangs off the backend, so two stores on one backend share it.
export function withBookLock<T>(backend: StorageBackend, book: string, operation: () => Promise<T>): Promise<T> {
  return queueOf(backend).run(book, operation);
}
