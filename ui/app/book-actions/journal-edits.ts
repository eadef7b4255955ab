import { newJournalEntry, type JournalEntry, type OpenBook } from '../../model';
import type { LibraryStore } from '../../storage';

export interface JournalEditContext {
  store: Pick<LibraryStore, 'saveJournal' | 'markDirty'>;
  /** The open book; its journal is replaced by the edited one. */
  book: OpenBook;
}

function newestFirst(entries: readonly JournalEntry[]): JournalEntry[] {
  return [...entries].sort((a, b) => b.createdAt - a.createdAt);
}

async function saveJournal(context: JournalEditContext, entries: JournalEntry[]): Promise<void> {
  context.book.journal = { entries: newestFirst(entries) };
  await context.store.saveJournal(context.book.book.folderName, context.book.journal);
}

/** A new empty entry on top of the journal, saved at once; the view then renders it with the focus. */
export async function addJournalEntry(context: JournalEditContext, now: number = Date.now()): Promise<JournalEntry> {
  const entry = newJournalEntry('', now);
  await saveJournal(context, [entry, ...context.book.journal.entries]);
  return entry;
}

/** The entry's new text, saved at once; false when the entry is gone. No render is needed: the card shows it. */
export async function updateJournalEntry(context: JournalEditContext, entryId: string, text: string): Promise<boolean> {
  const entries = context.book.journal.entries;
  if (!entries.some((entry) => entry.id === entryId)) return false;
  await saveJournal(
    context,
    entries.map((entry) => (entry.id === entryId ? { ...entry, text } : entry)),
  );
  context.store.markDirty();
  return true;
}

/** Removes the entry and saves the journal; an entry already gone leaves the journal as it is (false). */
export async function deleteJournalEntry(context: JournalEditContext, entryId: string): Promise<boolean> {
  const entries = context.book.journal.entries;
  if (!entries.some((entry) => entry.id === entryId)) return false;
  await saveJournal(
    context,
    entries.filter((entry) => entry.id !== entryId),
  );
  return true;
}
