// Which screen shows, drawn from the state: the first-run setup, the library, the open
// book's screen and the typewriter. Screens are drawn with the callback sets they are
// connected to; what those callbacks do is not this module's.
import { renderBookScreen, type BookViewCallbacks } from '../../books/book-screen';
import { continueCard, countsLine, libraryCard, renderLibrary, renderSetup, updateSetupPath, type LibraryHomeCallbacks, type LoadedBook } from '../../books/library-home';
import { commitPendingStructureTitles } from '../../books/structure';
import type { BoundSaveMenu } from '../../books/bound';
import { chooseWorkspaceFolder, isDesktopHost, isPersistError, requestFolderAccess, type BookListing, type LibraryStore } from '../../storage';
import type { StatusLine } from '../status-line';
import type { TypewriterScreen } from '../typewriter';
import { watchPointerGesture } from './pointer-gesture';
import type { ControllerState, Screen } from './state';
import { rememberRoot, type Workspace } from './workspace';

export const NO_FOLDER_SELECTED = 'No folder selected (cancelled, or the browser cannot access disk).';
export const NO_FOLDER_ACCESS = 'No folder access. Click Choose folder\u2026 again and allow file edits.';
/** How long the library waits for every book to be read before it shows the folders without their captions. */
const LIBRARY_FIRST_DRAW_MS = 400;
/** How long the library shows before books without a sheet summary are summarised in the background. */
const SUMMARY_BUILD_DELAY_MS = 2000;

/** Performance marks the benchmarks read: when each screen was first there for the writer. */
export const MARKS = {
  library: 'folioloom:library-shown',
  book: 'folioloom:book-shown',
  typewriter: 'folioloom:typewriter-ready',
} as const;

export interface ScreenCallbacks {
  library: LibraryHomeCallbacks;
  book: BookViewCallbacks;
}

export interface Navigation {
  switchScreen(screen: Screen): void;
  showSetup(): void;
  showLibrary(): Promise<void>;
  /** Draws the open book's screen for the state's space. */
  renderBook(): Promise<void>;
  /** Draws the open book's screen again for what was read in the background, once no drag is under way. */
  refreshBook(): void;
  /** A title being typed on the outline is taken in, not dropped with the view. */
  commitPendingTitles(): void;
  /** The books the library shows on its main shelf, as last drawn. */
  libraryListing(): readonly BookListing[];
  /** The screens' callback sets, made once everything they call exists. */
  connect(callbacks: ScreenCallbacks): void;
}

export interface NavigationDeps {
  state: ControllerState;
  screenRoot: HTMLElement;
  machine: Pick<TypewriterScreen, 'isShown' | 'setShown' | 'refreshPanel'>;
  statusLine: StatusLine;
  workspace: Workspace;
  boundSaveMenu: BoundSaveMenu;
  openWebsite(): void;
}

/** The book with its parts and chapters, for a card (no sheet is read); null when they do not load. */
async function loadForCard(store: LibraryStore, listing: BookListing): Promise<LoadedBook | null> {
  try {
    return { book: listing.book, structure: await store.loadStructure(listing.entry.folderName) };
  } catch {
    return null;
  }
}

export function createNavigation(deps: NavigationDeps): Navigation {
  const { state, screenRoot, machine, statusLine, workspace } = deps;
  const status = (text: string): void => statusLine.show(text);
  const gesture = watchPointerGesture();
  let callbacks: ScreenCallbacks | null = null;
  const connected = (): ScreenCallbacks => {
    if (!callbacks) throw new Error('the screens are drawn before their callbacks are connected');
    return callbacks;
  };

  const switchScreen = (screen: Screen): void => {
    const wasTypewriter = state.screen === 'typewriter' && machine.isShown();
    state.screen = screen;
    const onTypewriter = screen === 'typewriter';
    screenRoot.hidden = onTypewriter;
    if (onTypewriter !== machine.isShown()) machine.setShown(onTypewriter);
    if (!onTypewriter) machine.refreshPanel();
    if (wasTypewriter && !onTypewriter) statusLine.clear();
    statusLine.setOnTypewriter(onTypewriter);
  };

  // ---- first run ------------------------------------------------------------------------

  const showSetup = (): void => {
    switchScreen('setup');
    renderSetup(screenRoot, state.chosenFolder, {
      onPick: () => void pickSetupFolder(),
      onContinue: () => void continueSetup(),
    });
  };

  const pickSetupFolder = async (): Promise<void> => {
    try {
      const folder = await chooseWorkspaceFolder();
      if (!folder) {
        status(NO_FOLDER_SELECTED);
        return;
      }
      state.chosenFolder = folder;
      updateSetupPath(screenRoot, folder);
    } catch (failure) {
      workspace.errors.show(failure);
    }
  };

  const continueSetup = async (): Promise<void> => {
    const chosen = state.chosenFolder;
    if (!chosen) return;
    if (!isDesktopHost()) {
      const answer = await requestFolderAccess().catch(() => 'denied');
      if (answer !== 'granted') {
        workspace.errors.show(NO_FOLDER_ACCESS);
        return;
      }
    }
    state.workspaceRoot = chosen;
    try {
      await rememberRoot(chosen);
      workspace.dropStore();
      await workspace.ensureStore();
      await showLibrary();
    } catch (failure) {
      if (isPersistError(failure) && failure.needsFolder) {
        state.chosenFolder = null;
        state.workspaceRoot = '';
        showSetup();
        return;
      }
      workspace.errors.report(failure);
    }
  };

  // ---- the library ----------------------------------------------------------------------

  let libraryListing: BookListing[] = [];
  let libraryShown = 0;
  let buildingSummaries: Promise<void> | null = null;

  /**
   * The library is drawn once every book is read for its chapters and last place. When
   * that takes long (a large library), the folders are drawn from the store's listings
   * first and drawn again, complete, when the reading is done.
   */
  const showLibrary = async (): Promise<void> => {
    const store = await workspace.ensureStore();
    const home = await store.listForHome();
    const shelf = await store.listShelved();
    const shown = ++libraryShown;
    libraryListing = home;
    const lastId = store.index.lastBookId;
    const draw = (loaded: ReadonlyMap<string, LoadedBook | null>): void => {
      const lastListing = home.find((listing) => listing.entry.id === lastId) ?? null;
      const continuing = continueCard(lastListing, lastListing ? (loaded.get(lastListing.entry.id) ?? null) : null);
      const continueId = continuing ? lastId : null;
      const mainCards = home.map((listing) => libraryCard(listing, loaded.get(listing.entry.id) ?? null, listing.entry.id === continueId));
      const shelfCards = shelf.map((listing) => libraryCard(listing, loaded.get(listing.entry.id) ?? null, false));
      switchScreen('library');
      renderLibrary(screenRoot, { mainCards, shelfCards, countsLine: countsLine(mainCards), continueCard: continuing }, connected().library, {
        openWebsite: () => deps.openWebsite(),
      });
    };
    const loaded = new Map<string, LoadedBook | null>();
    const reading = (async () => {
      for (const listing of [...home, ...shelf]) {
        if (shown !== libraryShown || state.openBook) return false;
        loaded.set(listing.entry.id, await loadForCard(store, listing));
      }
      return true;
    })();
    const quick = await Promise.race([reading, new Promise<null>((resolve) => setTimeout(() => resolve(null), LIBRARY_FIRST_DRAW_MS))]);
    // the writer may have navigated elsewhere while the books were read
    if (shown !== libraryShown || state.openBook) return;
    if (quick === null) {
      draw(new Map());
      performance.mark(MARKS.library);
      if (!(await reading) || shown !== libraryShown || state.screen !== 'library' || state.openBook) return;
      draw(loaded);
      buildSummariesSoon(store);
      return;
    }
    draw(loaded);
    performance.mark(MARKS.library);
    buildSummariesSoon(store);
  };

  /**
   * Books without a sheet summary would make the first search read every sheet: a while
   * after the library shows, they are summarised a little at a time, until the writer
   * goes to the typewriter (the next library picks it up again).
   */
  const buildSummariesSoon = (store: LibraryStore): void => {
    setTimeout(() => {
      if (buildingSummaries || state.store !== store || state.screen !== 'library') return;
      const goOn = () => state.store === store && state.screen !== 'typewriter';
      buildingSummaries = store.buildMissingSummaries(goOn).finally(() => {
        buildingSummaries = null;
      });
    }, SUMMARY_BUILD_DELAY_MS);
  };

  // ---- the book -------------------------------------------------------------------------

  const commitPendingTitles = (): void => commitPendingStructureTitles(screenRoot, connected().book);

  const renderBook = async (): Promise<void> => {
    const store = state.store;
    const open = state.openBook;
    if (!store || !open) return;
    // a title being typed on the outline is kept, not dropped with the old view
    commitPendingTitles();
    switchScreen('book');
    const titleFocus = state.titleFocus;
    state.titleFocus = null;
    renderBookScreen(screenRoot, {
      book: open,
      space: state.space,
      leaf: state.leaf,
      cutCount: state.cutList.length,
      cutList: state.cutList,
      store,
      callbacks: connected().book,
      boundSaveMenu: deps.boundSaveMenu,
      focus: state.focus,
      expanded: state.expanded,
      titleFocus,
    });
    performance.mark(MARKS.book);
  };

  const refreshBook = (): void => {
    const open = state.openBook;
    gesture.afterGesture(() => {
      if (state.openBook === open && state.screen === 'book') void renderBook();
    });
  };

  return {
    switchScreen,
    showSetup,
    showLibrary,
    renderBook,
    refreshBook,
    commitPendingTitles,
    libraryListing: () => libraryListing,
    connect: (next) => {
      callbacks = next;
    },
  };
}
