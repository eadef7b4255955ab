// The open book: opening it (on its screen or straight at the typewriter), saving it, and
// closing it, on the way back to the library or as the window closes.
import type { OpenBook } from '../../model';
import { persistError, type LibraryStore, type OpenBookSaveOptions, type OpenBookSource } from '../../storage';
import type { SessionFlows } from '../session';
import type { Navigation } from './navigation';
import type { StackLookups } from './stack-lookups';
import type { BookSpace, ControllerState } from './state';
import type { Workspace } from './workspace';

export const SAVED = 'Saved';
/** Opening a book found typing that only the keystroke log held, and put it back onto its sheet. */
export const RECOVERED_TYPING = 'The last typing was recovered.';

export type OpenTarget = 'book' | 'typewriter';

export interface OpenBooks {
  openBook(bookId: string, target?: OpenTarget, space?: BookSpace): Promise<void>;
  /** Makes a book loaded (again) the open one, with a fresh stack lookup. */
  adoptBook(open: OpenBook): void;
  /** Saves the open book, the sheet in the machine first when the typewriter shows. */
  saveOpenBook(): Promise<void>;
  /** What every store saves of the open book, automatically too. */
  readonly source: OpenBookSource;
  /** From the book screen back to the library; the book is saved and closed. */
  goBack(): Promise<void>;
  /**
   * Saves the sheet in the machine and the open book and waits for the automatic save
   * to finish: true when everything is on disk. The folder's lock is given up, so that
   * the next start need not wait for it to go stale, and nothing is written into the
   * folder after the answer: the window goes. A failure shows the storage error overlay
   * and keeps the window open once.
   */
  beforeClose(): Promise<boolean>;
}

export interface OpenBooksDeps {
  state: ControllerState;
  workspace: Workspace;
  navigation: Navigation;
  session: SessionFlows;
  lookups: StackLookups;
  machine: { isShown(): boolean };
  /** A message that gives way to a line the writer has yet to read. */
  passing(text: string): void;
  /** A line the writer must see where they are: on the typewriter its top panel shows it. */
  notice(text: string): void;
}

export function createOpenBooks(deps: OpenBooksDeps): OpenBooks {
  const { state, workspace, navigation, session, lookups } = deps;
  const reportFailure = (failure: unknown): void => workspace.errors.report(failure);

  /** What the store saves of the open book: the book as the screens hold it, and the sheet in the machine when the typewriter shows. */
  const source: OpenBookSource = {
    bookToSave: () => {
      if (!state.openBook) return null;
      navigation.commitPendingTitles();
      return state.openBook;
    },
    liveSheet: async () => {
      const open = state.openBook;
      if (!open || !deps.machine.isShown() || state.session?.bookId !== open.book.id) return null;
      return session.liveSheetRecord();
    },
    // an automatic save's "Saved" does not replace a line the writer has yet to read
    saved: () => deps.passing(SAVED),
  };

  /** The open book's outline is found again as it was left when the book is opened again in this run. */
  const keepStructureView = (): void => {
    if (state.openBook) state.structureViews.set(state.openBook.book.id, { focus: state.focus, expanded: state.expanded });
  };

  const saveOpenBook = async (options: OpenBookSaveOptions = {}): Promise<void> => {
    await state.store?.saveOpenBook(source, options);
  };

  /**
   * What opening a book reads of all its sheets (the stack lookup and the statistics)
   * follows once the writer has the book in front of them; the screen is then drawn
   * again with it, unless the writer has moved on or it changes nothing the screen shows
   * (a book without stacks whose figures were right).
   */
  const finishOpening = async (store: LibraryStore, open: OpenBook): Promise<void> => {
    const figures = (): string => JSON.stringify([open.book.sheetCount, open.book.manuscriptChars, open.book.preview, open.book.status]);
    const shown = figures();
    try {
      await lookups.ensure();
      // A book left or taken again meanwhile (reloaded after an import) has been counted by
      // that: figures of the old copy would be written over the new ones.
      if (state.openBook !== open) return;
      await store.refreshBookStats(open.book, open.order);
    } catch (failure) {
      reportFailure(failure);
      return;
    }
    const stacked = [...state.stackLookup.values()].some((stackId) => stackId !== null);
    if (!stacked && figures() === shown) return;
    if (state.openBook === open && state.screen === 'book') navigation.refreshBook();
  };

  const openBook = async (bookId: string, target: OpenTarget = 'book', space: BookSpace = state.space): Promise<void> => {
    let store: LibraryStore;
    try {
      store = await workspace.ensureStore();
      if (state.openBook) {
        await session.endSession();
        await saveOpenBook({ leaving: true });
        state.session = null;
      }
    } catch (failure) {
      reportFailure(failure);
      return;
    }
    let open;
    try {
      open = await store.loadBook(bookId);
    } catch (failure) {
      reportFailure(failure);
      return;
    }
    if (!open) return;
    keepStructureView();
    lookups.adopt(open);
    const kept = state.structureViews.get(open.book.id);
    state.focus = kept?.focus ?? { partId: null, chapterId: null };
    state.expanded = new Set(kept?.expanded);
    state.space = space;
    if (space === 'manuscript') state.leaf = 'unsorted';
    try {
      state.cutList = await store.loadCut(open.book.folderName);
      if (target === 'typewriter') {
        const place = open.book.lastPlace;
        await session.enterTypewriter(place.sceneId, place.mode, null);
      } else {
        await navigation.renderBook();
      }
      // after the entry's own line, so that this one is what the writer reads
      if (store.takeRecoveredTyping(open.book.folderName).length > 0) {
        deps.notice(RECOVERED_TYPING);
      }
    } catch (failure) {
      reportFailure(failure);
    }
    void finishOpening(store, open);
  };

  const goBack = async (): Promise<void> => {
    if (state.screen === 'typewriter') {
      await session.leaveTypewriter();
      return;
    }
    if (state.screen !== 'book') return;
    try {
      await session.endSession();
      await saveOpenBook({ leaving: true });
    } catch (failure) {
      // the book stays open and in memory; the writer sees why and can try again
      reportFailure(failure);
      return;
    }
    state.session = null;
    keepStructureView();
    state.openBook = null;
    state.cutList = [];
    try {
      await navigation.showLibrary();
    } catch (failure) {
      reportFailure(failure);
    }
  };

  /** Why a window whose folder another window took does not close at once. */
  const UNSAVED_ON_CLOSE =
    'Another folioloom window holds this workspace folder now, so what you typed here since cannot be saved yet. Close the book in that window (on this computer or another), then close this one: it saves first. Or choose another folder to save everything there.';

  const beforeClose = async (): Promise<boolean> => {
    let store = state.store;
    let closing = true;
    try {
      // Another window took the folder while this one held a book: what was typed since is
      // only in memory. It is saved if the folder is free now; otherwise the window stays
      // open once and says so, and only a second close goes without it.
      if (!store && workspace.lockLost && state.openBook) store = await workspace.ensureStore().catch(() => Promise.reject(persistError(state.workspaceRoot, undefined, { human: UNSAVED_ON_CLOSE, needsFolder: true })));
      if (store) {
        await saveOpenBook();
        await store.mirrorsWritten();
        await store.flush();
        await workspace.releaseLock();
      }
    } catch (failure) {
      closing = workspace.errors.closeDespite(failure);
    }
    if (closing) workspace.close();
    return closing;
  };

  return {
    openBook,
    adoptBook: lookups.adopt,
    saveOpenBook: () => saveOpenBook(),
    source,
    goBack,
    beforeClose,
  };
}
