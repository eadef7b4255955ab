// The open book: opening it (on its screen or straight at the typewriter), saving it, and
// closing it, on the way back to the library or as the window closes.
import type { OpenBook } from '../../model';
import type { LibraryStore } from '../../storage';
import type { SessionFlows } from '../session';
import type { Navigation } from './navigation';
import type { StackLookups } from './stack-lookups';
import type { BookSpace, ControllerState } from './state';
import type { Workspace } from './workspace';

export const SAVED = 'Saved';

export type OpenTarget = 'book' | 'typewriter';

export interface OpenBooks {
  openBook(bookId: string, target?: OpenTarget, space?: BookSpace): Promise<void>;
  /** Makes a book loaded (again) the open one, with a fresh stack lookup. */
  adoptBook(open: OpenBook): void;
  /** Saves the open book, the sheet in the machine first when the typewriter shows. */
  saveOpenBook(): Promise<void>;
  /** The store's automatic save. */
  persist(): Promise<void>;
  /** From the book screen back to the library; the book is saved and closed. */
  goBack(): Promise<void>;
  /**
   * Saves the sheet in the machine and the open book and waits for the automatic save
   * to finish: true when everything is on disk. The folder's lock is given up, so that
   * the next start need not wait for it to go stale; should the window stay open after
   * all, the next renewal takes it again. A failure shows the storage error overlay.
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
  status(text: string): void;
}

export function createOpenBooks(deps: OpenBooksDeps): OpenBooks {
  const { state, workspace, navigation, session, lookups, status } = deps;
  const reportFailure = (failure: unknown): void => workspace.errors.report(failure);

  const saveBookRecords = async (store: LibraryStore): Promise<void> => {
    const open = state.openBook;
    if (!open) return;
    const folder = open.book.folderName;
    await store.saveBook(open.book, false);
    await store.saveStructure(folder, open.structure, false);
    await store.saveOrder(folder, open.order, false);
    await store.saveDesk(folder, open.desk, false);
    await store.saveJournal(folder, open.journal, false);
  };

  /** Mirrors of books the writer has left, still being written; a close waits for them. */
  const mirrorsOfLeftBooks = new Set<Promise<void>>();

  /**
   * Saves the open book, records first. A book being left (`leaving`) has its Markdown
   * mirror written after the next screen shows: the records are the truth and are on disk
   * by then, the mirror follows in the book's own queue, and a failure is reported as any.
   * `automatic`: the store's automatic save (the sheet in the machine is saved in progress).
   */
  const saveOpenBook = async (leaving = false, automatic = false): Promise<void> => {
    const store = state.store;
    const open = state.openBook;
    if (!store || !open) return;
    navigation.commitPendingTitles();
    if (deps.machine.isShown() && state.session?.bookId === open.book.id) await session.saveLiveSheet(false, automatic);
    await saveBookRecords(store);
    // the library shows the counts of the book just left: they are brought up to date with it
    await store.refreshBookStats(open.book, open.order);
    const mirror = store.writeMirrors(open.book.folderName).then(() => status(SAVED));
    if (!leaving) return mirror;
    const tracked: Promise<void> = mirror.catch(reportFailure).finally(() => mirrorsOfLeftBooks.delete(tracked));
    mirrorsOfLeftBooks.add(tracked);
  };

  /**
   * What opening a book reads of all its sheets (the stack lookup and the statistics)
   * follows once the writer has the book in front of them; the screen is then drawn
   * again with it, unless the writer has moved on.
   */
  const finishOpening = async (store: LibraryStore, open: OpenBook): Promise<void> => {
    try {
      await lookups.ensure();
      await store.refreshBookStats(open.book, open.order);
    } catch (failure) {
      reportFailure(failure);
      return;
    }
    if (state.openBook === open && state.screen === 'book') await navigation.renderBook();
  };

  const openBook = async (bookId: string, target: OpenTarget = 'book', space: BookSpace = state.space): Promise<void> => {
    let store: LibraryStore;
    try {
      store = await workspace.ensureStore();
      if (state.openBook) {
        await session.endSession();
        await saveOpenBook(true);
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
    lookups.adopt(open);
    state.focus = { partId: null, chapterId: null };
    state.expanded = new Set();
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
      await saveOpenBook(true);
    } catch (failure) {
      // the book stays open and in memory; the writer sees why and can try again
      reportFailure(failure);
      return;
    }
    state.session = null;
    state.openBook = null;
    state.cutList = [];
    try {
      await navigation.showLibrary();
    } catch (failure) {
      reportFailure(failure);
    }
  };

  const beforeClose = async (): Promise<boolean> => {
    const store = state.store;
    if (!store) return true;
    try {
      await saveOpenBook();
      await Promise.all(mirrorsOfLeftBooks);
      await store.flush();
      await workspace.releaseLock();
      return true;
    } catch (failure) {
      return workspace.errors.closeDespite(failure);
    }
  };

  return {
    openBook,
    adoptBook: lookups.adopt,
    saveOpenBook: () => saveOpenBook(),
    // The automatic save is the full save of the open book, the sheet in the machine first:
    // it holds what was typed since the last save.
    persist: () => saveOpenBook(false, true),
    goBack,
    beforeClose,
  };
}
