// What the session's modules are given, and the one way they find the session's book.
import type { CutEntry, OpenBook } from '../../model';
import type { BookSpace, ManuscriptLeaf, StructureFocus } from '../../books/shared';
import type { LibraryStore } from '../../storage';
import type { TypewriterScreen } from '../typewriter';
import type { Filed, TypewriterSession } from './session-record';

/** The part of the application's state the session reads, and the places leaving it sets. */
export interface SessionState {
  readonly screen: string;
  readonly store: LibraryStore | null;
  readonly openBook: OpenBook | null;
  session: TypewriterSession | null;
  readonly stackLookup: Map<string, string | null>;
  /** The open book's removed items: a sheet among them is not taken up or filed again. */
  readonly cutList: readonly CutEntry[];
  space: BookSpace;
  leaf: ManuscriptLeaf;
  focus: StructureFocus;
  expanded: Set<string>;
}

export interface SessionContext {
  readonly state: SessionState;
  readonly machine: TypewriterScreen;
  readonly entryStorage: Pick<Storage, 'getItem' | 'setItem'> | null;
  /** Switches to the typewriter screen. */
  showTypewriter(): void;
  /** The machine takes keys now. */
  typewriterReady(): void;
  /** Renders the book screen for the state's space. */
  renderBook(): Promise<void>;
  ensureStackLookup(): Promise<void>;
  status(text: string): void;
  /** A line the writer has to read: the automatic save's "Saved" does not replace it. */
  holdStatus(text: string): void;
  showStorageError(error: unknown): void;
  /** Applies keys the page has taken but not yet applied, so that the sheet holds all that was typed. */
  settleInput?(): void;
}

export interface SessionBook {
  open: OpenBook;
  store: LibraryStore;
  session: TypewriterSession;
  folder: string;
}

/** The session when it belongs to the open book, with the book and the store; null otherwise. */
export function sessionBook(state: SessionState): SessionBook | null {
  const open = state.openBook;
  const store = state.store;
  const session = state.session;
  if (!open || !store || !session || session.bookId !== open.book.id) return null;
  return { open, store, session, folder: open.book.folderName };
}

/** Takes a filing's order and desk into the open book and saves what it changed. */
export async function applyFiled(state: SessionState, filed: Filed): Promise<void> {
  const open = state.openBook;
  const store = state.store;
  if (!open || !store) return;
  open.order = filed.order;
  open.desk = filed.desk;
  if (filed.deskChanged) await store.saveDesk(open.book.folderName, open.desk, false);
  if (filed.orderChanged) await store.saveOrder(open.book.folderName, open.order, false);
}

export function hasText(text: string): boolean {
  return text.trim() !== '';
}
