// The application controller: it starts the program in order, finds and opens the
// workspace, keeps the navigation state, switches between the setup, library, book and
// typewriter screens, saves the open book when the writer leaves it, and reports every
// storage failure in one overlay.
import { browserLocalStorage, installInputOrder } from '../../core';
import { buildStackLookup } from '../book-actions';
import { renderBookScreen } from '../../books/book-screen';
import { commitPendingStructureTitles } from '../../books/structure';
import { continueCard, countsLine, libraryCard, renderLibrary, renderSetup, updateSetupPath, openSearchOverlay, type LoadedBook } from '../../books/library-home';
import { createOverlayLayer } from '../../books/overlay';
import type { OpenBook } from '../../books/model';
import {
  LibraryStore,
  chooseWorkspaceFolder,
  currentHost,
  hasFolderAccess,
  hasLegacyRecords,
  isDesktopHost,
  isPersistError,
  migrateLegacyRecords,
  openStorageBackend,
  persistError,
  readWorkspaceSettings,
  requestFolderAccess,
  writeWorkspaceSettings,
  type BookListing,
  type WorkspaceSettings,
} from '../../storage';
import { createSessionFlows, type SessionFlows } from '../session/typewriter-session';
import { createStatusLine } from '../status-line';
import { createTypewriterScreen, type TypewriterHooks } from '../typewriter/typewriter-screen';
import { openWebsite as openWebsiteUrl } from '../url-opener';
import { openAboutOverlay } from '../dialogs/about';
import { openDeskSettingsOverlay } from '../dialogs/desk-settings';
import { boundSaveMenu, installSaveShortcut } from '../../export';
import { createBookCallbacks } from './book-callbacks';
import { createSaveHandlers, type SaveHandlers } from './save-handlers';
import type { Controller, OpenTarget } from './controller-api';
import { createLibraryCallbacks } from './library-callbacks';
import { initialState, type BookSpace, type Screen } from './state';
import { addToStorageErrorBox, storageErrorBox, storageErrorStatus, storageErrorView } from './storage-error';
import { createWorkspaceLock, LOCK_BEAT_MS, LOCK_LOST_MESSAGE, LOCKED_MESSAGE, type WorkspaceLock } from './workspace-lock';

export const NO_FOLDER_SELECTED = 'No folder selected (cancelled, or the browser cannot access disk).';
export const NO_FOLDER_ACCESS = 'No folder access. Click Choose folder\u2026 again and allow file edits.';
export const ACCESS_RESTORED = 'Access restored, save retried.';
export const CLOSE_REFUSED = 'Not closed: the last changes could not be saved. Close again to quit without them.';
export const SAVED = 'Saved';
/** How long the library waits for every book to be read before it shows the folders without their captions. */
const LIBRARY_FIRST_DRAW_MS = 400;
/** How long the library shows before books without a sheet summary are summarised in the background. */
const SUMMARY_BUILD_DELAY_MS = 2000;
/** How often typing without a store asks for the workspace folder again. */
const RECONNECT_MS = 15_000;

/** Performance marks the benchmarks read: when each screen was first there for the writer. */
export const MARKS = {
  library: 'folioloom:library-shown',
  book: 'folioloom:book-shown',
  typewriter: 'folioloom:typewriter-ready',
} as const;

declare global {
  interface Window {
    /** Called by the host before the window closes: true when everything is on disk. */
    folioloomBeforeClose?: () => Promise<boolean>;
  }
}

async function readSettingsQuietly(): Promise<WorkspaceSettings | null> {
  try {
    return await readWorkspaceSettings();
  } catch {
    // a corrupt remembered record in the browser is no record: the writer chooses again
    return null;
  }
}

function isEditableTarget(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('input, textarea, select, dialog, [contenteditable]:not([contenteditable="false"])') !== null;
}

export async function startApplication(doc: Document = document): Promise<Controller> {
  // Before any other key listener: keys a click overtook go where they were typed.
  const inputOrder = installInputOrder(window);
  // The host may ask before the program has finished starting: until a store is open
  // there is nothing to save, and the answer is yes at once. A handler the page already
  // has (a test harness standing in for the document's save) is left in place.
  let closeHandler: () => Promise<boolean> = async () => true;
  window.folioloomBeforeClose ??= () => closeHandler();

  // 1. The three containers, in this order, never replaced.
  const app = doc.getElementById('app') ?? doc.body;
  const screenRoot = doc.createElement('main');
  screenRoot.className = 'screen-root';
  const overlayElement = doc.createElement('div');
  const machineHost = doc.createElement('div');
  machineHost.className = 'machine-host';
  app.append(screenRoot, overlayElement, machineHost);
  const overlay = createOverlayLayer(overlayElement);

  // 2. The remembered workspace.
  const remembered = await readSettingsQuietly();
  let root = remembered?.rootPath ?? '';
  if (!isDesktopHost() && root && !(await hasFolderAccess().catch(() => false))) root = '';

  // 3-6. Settings, sound, engine and the measured machine, all made by the typewriter screen.
  let session: SessionFlows | null = null;
  let saving: SaveHandlers | null = null;
  const hooks: TypewriterHooks = {
    ejectAndFeed: () => void session?.ejectAndFeed(),
    insert: () => void session?.insertPaper(),
    leave: () => void session?.leaveTypewriter(),
    markDirty: () => {
      if (state.store) state.store.markDirty();
      else reconnect();
    },
    save: {
      exportBusy: () => saving?.env.saver.exportBusy ?? false,
      onSave: (scope, format) => saving?.machine.onSave(scope, format),
    },
    exportSheetText: () => saving?.exportSheetText(),
    exportSheetPng: (charWidth, typeface) => saving?.exportSheetPng(charWidth, typeface),
  };
  const machine = await createTypewriterScreen(machineHost, hooks);
  const statusLine = createStatusLine({ tape: machine.statusLabel });
  doc.body.append(statusLine.strip);

  // 7. The controller's state.
  const state = initialState(root);
  saving = createSaveHandlers({ state, engine: () => machine.engine, status: (text) => status(text) });
  const saveHandlers = saving;
  const boundMenu = boundSaveMenu(saveHandlers.bound.exportBusy);

  const reported = new WeakSet<object>();
  let lock: WorkspaceLock | null = null;
  let heartbeat: ReturnType<typeof setInterval> | null = null;
  // Which opening of the store is current: a save of a store already dropped (the folder
  // gone, another chosen) may still fail after the writer has gone on, and is not told.
  let storeGeneration = 0;
  // A close whose save failed keeps the window open once, with the failure on screen; a
  // writer who closes again after reading it means to go, and is not held there for good.
  let closeRefused = false;
  let opening: Promise<LibraryStore> | null = null;

  const status = (text: string): void => statusLine.show(text);

  /**
   * Typing goes on after the store was dropped (another window took the folder): now and
   * then the folder is asked for again, which saves everything once it is free and shows
   * the overlay again while it is not.
   */
  let lastReconnect = 0;
  const reconnect = (): void => {
    if (!state.openBook || !state.workspaceRoot || Date.now() - lastReconnect < RECONNECT_MS) return;
    lastReconnect = Date.now();
    void ensureStore()
      .then((store) => store.markDirty())
      .catch(() => undefined);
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

  const showStorageError = (error: unknown): void => {
    if (error !== null && typeof error === 'object') reported.add(error);
    const view = storageErrorView(error, state.workspaceRoot);
    status(storageErrorStatus(view));
    // a message that comes while another is read joins it instead of taking its place
    const shown = overlay.showing ? overlay.element.querySelector<HTMLElement>('.storage-error') : null;
    if (shown && addToStorageErrorBox(shown, view)) return;
    overlay.show(
      storageErrorBox(
        view,
        {
          onOk: () => overlay.hide(),
          onChooseFolder: () => void chooseFolderAgain(),
        },
        closeRefused ? CLOSE_REFUSED : undefined,
      ),
    );
  };

  const reportFailure = (error: unknown): void => {
    if (error !== null && typeof error === 'object' && reported.has(error)) return;
    showStorageError(error);
  };

  const stopHeartbeat = (): void => {
    if (heartbeat !== null) clearInterval(heartbeat);
    heartbeat = null;
  };

  const dropStore = (): void => {
    storeGeneration++;
    stopHeartbeat();
    state.store?.close();
    state.store = null;
    const held = lock;
    lock = null;
    void held?.release().catch(() => undefined);
  };

  const startHeartbeat = (held: WorkspaceLock): void => {
    stopHeartbeat();
    let beating = false;
    heartbeat = setInterval(() => {
      if (beating) return;
      beating = true;
      void held
        .beat()
        .then((answer) => {
          if (answer === 'held' || lock !== held) return;
          // Another window has the folder now: this one stops saving at once and keeps the text.
          stopHeartbeat();
          state.store?.close();
          state.store = null;
          lock = null;
          showStorageError(persistError(state.workspaceRoot, undefined, { human: LOCK_LOST_MESSAGE }));
        })
        // a failed renewal is a storage failure the next save reports with its file
        .catch(() => undefined)
        .finally(() => {
          beating = false;
        });
    }, LOCK_BEAT_MS);
  };

  // The automatic save is the full save of the open book, the sheet in the machine first:
  // it holds what was typed since the last save.
  const persist = (): Promise<void> => saveOpenBook(false, true);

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

  const openStore = async (): Promise<LibraryStore> => {
    const workspaceRoot = state.workspaceRoot;
    let held: WorkspaceLock | null = null;
    let store: LibraryStore;
    try {
      const backend = await openStorageBackend(workspaceRoot);
      held = createWorkspaceLock(backend);
      const answer = await held.acquire();
      if (!answer.held) {
        held = null;
        throw persistError(workspaceRoot, undefined, { human: LOCKED_MESSAGE });
      }
      const generation = storeGeneration;
      store = await LibraryStore.openWith(backend, (problem) => {
        if (generation === storeGeneration) showStorageError(problem);
      });
    } catch (failure) {
      void held?.release().catch(() => undefined);
      if (!(isPersistError(failure) && failure.needsFolder)) showStorageError(failure);
      throw failure;
    }
    const settings = await readSettingsQuietly();
    store.gitMarkdownExport = settings?.gitMarkdownExport ?? false;
    if (!isDesktopHost() && hasLegacyRecords()) {
      const moved = await migrateLegacyRecords(store.fs);
      if (moved > 0) status(`Moved ${moved} records from browser memory into the chosen folder.`);
    }
    store.watch(persist);
    lock = held;
    state.store = store;
    startHeartbeat(held);
    return store;
  };

  const ensureStore = async (): Promise<LibraryStore> => {
    if (!state.workspaceRoot) throw new Error('no workspace');
    if (state.store) return state.store;
    if (!opening) {
      opening = openStore().finally(() => {
        opening = null;
      });
    }
    return opening;
  };

  const chooseFolderAgain = async (): Promise<void> => {
    try {
      const folder = await chooseWorkspaceFolder();
      if (folder) {
        state.workspaceRoot = folder;
        state.chosenFolder = folder;
        const settings = await readSettingsQuietly();
        await writeWorkspaceSettings({ ...(settings ?? {}), rootPath: folder });
      }
      dropStore();
      const store = await ensureStore();
      store.markDirty();
      await store.flush();
      overlay.hide();
      closeRefused = false;
      status(ACCESS_RESTORED);
    } catch (failure) {
      reportFailure(failure);
    }
  };

  // ---- screens -------------------------------------------------------------------------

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
      showStorageError(failure);
    }
  };

  const continueSetup = async (): Promise<void> => {
    const chosen = state.chosenFolder;
    if (!chosen) return;
    if (!isDesktopHost()) {
      const answer = await requestFolderAccess().catch(() => 'denied');
      if (answer !== 'granted') {
        showStorageError(NO_FOLDER_ACCESS);
        return;
      }
    }
    state.workspaceRoot = chosen;
    try {
      const settings = await readSettingsQuietly();
      await writeWorkspaceSettings({ ...(settings ?? {}), rootPath: chosen });
      dropStore();
      await ensureStore();
      await showLibrary();
    } catch (failure) {
      if (isPersistError(failure) && failure.needsFolder) {
        state.chosenFolder = null;
        state.workspaceRoot = '';
        showSetup();
        return;
      }
      reportFailure(failure);
    }
  };

  /** The book with its parts and chapters, for a card (no sheet is read); null when they do not load. */
  const loadForCard = async (store: LibraryStore, listing: BookListing): Promise<LoadedBook | null> => {
    try {
      return { book: listing.book, structure: await store.loadStructure(listing.entry.folderName) };
    } catch {
      return null;
    }
  };

  let libraryListing: BookListing[] = [];
  let libraryShown = 0;

  /**
   * The library is drawn once every book is read for its chapters and last place. When
   * that takes long (a large library), the folders are drawn from the store's listings
   * first and drawn again, complete, when the reading is done.
   */
  const showLibrary = async (): Promise<void> => {
    const store = await ensureStore();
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
      renderLibrary(screenRoot, { mainCards, shelfCards, countsLine: countsLine(mainCards), continueCard: continuing }, libraryCallbacks, {
        openWebsite: () => openWebsite(),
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

  let buildingSummaries: Promise<void> | null = null;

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

  let lookupBuild: { book: OpenBook; done: Promise<void> } | null = null;

  /**
   * The stack lookup of the open book, read once when the book is opened (it reads every
   * sheet of the book). After that every change that touches a stack (glue, unstack, cut,
   * restore, an eject) updates the lookup itself, so a render needs no new reading; what
   * such changes set while the lookup is being read wins over what was read.
   */
  const ensureStackLookup = (): Promise<void> => {
    const store = state.store;
    const open = state.openBook;
    if (!store || !open) return Promise.resolve();
    if (lookupBuild?.book === open) return lookupBuild.done;
    const lookup = state.stackLookup;
    const done = buildStackLookup(store, open).then((built) => {
      for (const [id, stackId] of built) if (!lookup.has(id)) lookup.set(id, stackId);
    });
    lookupBuild = { book: open, done };
    // a failed reading is read again at the next need
    done.catch(() => {
      if (lookupBuild?.done === done) lookupBuild = null;
    });
    return done;
  };

  const renderBook = async (): Promise<void> => {
    const store = state.store;
    const open = state.openBook;
    if (!store || !open) return;
    // a title being typed on the outline is kept, not dropped with the old view
    commitPendingStructureTitles(screenRoot, bookCallbacks);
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
      callbacks: bookCallbacks,
      boundSaveMenu: boundMenu,
      focus: state.focus,
      expanded: state.expanded,
      titleFocus,
    });
    performance.mark(MARKS.book);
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
    commitPendingStructureTitles(screenRoot, bookCallbacks);
    if (machine.isShown() && state.session?.bookId === open.book.id) await flows.saveLiveSheet(false, automatic);
    await saveBookRecords(store);
    // the library shows the counts of the book just left: they are brought up to date with it
    await store.refreshBookStats(open.book, open.order);
    const mirror = store.writeMirrors(open.book.folderName).then(() => status(SAVED));
    if (!leaving) return mirror;
    const tracked: Promise<void> = mirror.catch(reportFailure).finally(() => mirrorsOfLeftBooks.delete(tracked));
    mirrorsOfLeftBooks.add(tracked);
  };

  const openBook = async (bookId: string, target: OpenTarget = 'book', space: BookSpace = state.space): Promise<void> => {
    let store: LibraryStore;
    try {
      store = await ensureStore();
      if (state.openBook) {
        await flows.endSession();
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
    adoptBook(open);
    state.focus = { partId: null, chapterId: null };
    state.expanded = new Set();
    state.space = space;
    if (space === 'manuscript') state.leaf = 'unsorted';
    try {
      state.cutList = await store.loadCut(open.book.folderName);
      if (target === 'typewriter') {
        const place = open.book.lastPlace;
        await flows.enterTypewriter(place.sceneId, place.mode, null);
      } else {
        await renderBook();
      }
    } catch (failure) {
      reportFailure(failure);
    }
    void finishOpening(store, open);
  };

  /** A book (newly loaded, or loaded again) becomes the open one, with a lookup of its own. */
  const adoptBook = (open: OpenBook): void => {
    state.openBook = open;
    state.session = null;
    state.stackLookup = new Map();
    lookupBuild = null;
  };

  /**
   * What opening a book reads of all its sheets (the stack lookup and the statistics)
   * follows once the writer has the book in front of them; the screen is then drawn
   * again with it, unless the writer has moved on.
   */
  const finishOpening = async (store: LibraryStore, open: OpenBook): Promise<void> => {
    try {
      await ensureStackLookup();
      await store.refreshBookStats(open.book, open.order);
    } catch (failure) {
      reportFailure(failure);
      return;
    }
    if (state.openBook === open && state.screen === 'book') await renderBook();
  };

  const goBack = async (): Promise<void> => {
    if (state.screen === 'typewriter') {
      await flows.leaveTypewriter();
      return;
    }
    if (state.screen !== 'book') return;
    try {
      await flows.endSession();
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
      await showLibrary();
    } catch (failure) {
      reportFailure(failure);
    }
  };

  const openSearch = async (): Promise<void> => {
    if (!state.workspaceRoot) return;
    let store: LibraryStore;
    try {
      store = await ensureStore();
    } catch {
      return;
    }
    openSearchOverlay(overlay, {
      search: (query) => store.search(query),
      onHit: (hit) => {
        overlay.hide();
        const space: BookSpace = hit.kind === 'scene' ? 'structure' : hit.kind === 'sheet' ? 'bound' : 'spark';
        void openBook(hit.bookId, 'book', space);
      },
    });
  };

  const openWebsite = (): void => {
    void openWebsiteUrl().catch(() => {
      window.open('https://folioloom.app/', '_blank', 'noopener');
    });
  };

  const controller: Controller = {
    state,
    overlay,
    machine,
    get session() {
      return flows;
    },
    status,
    showStorageError,
    reportFailure,
    ensureStore,
    dropStore,
    showSetup,
    showLibrary,
    renderBook,
    openBook,
    saveOpenBook,
    goBack,
    openSearch,
    ensureStackLookup,
    adoptBook,
    openDeskSettings: () => openDeskSettingsOverlay(controller),
    openAbout: () => openAboutOverlay(overlay, openWebsite),
    openWebsite,
    saving: saveHandlers,
  };

  /**
   * Saves the sheet in the machine and the open book and waits for the automatic save
   * to finish: true when everything is on disk. The folder's lock is given up, so that
   * the next start need not wait for it to go stale; should the window stay open after
   * all, the next renewal takes it again. A failure shows the storage error overlay.
   */
  const beforeClose = async (): Promise<boolean> => {
    const store = state.store;
    if (!store) return true;
    try {
      await saveOpenBook();
      await Promise.all(mirrorsOfLeftBooks);
      await store.flush();
      await lock?.release();
      return true;
    } catch (failure) {
      if (closeRefused) return true;
      closeRefused = true;
      showStorageError(failure);
      return false;
    }
  };

  const flows = createSessionFlows({
    state,
    machine,
    entryStorage: browserLocalStorage(),
    showTypewriter: () => switchScreen('typewriter'),
    typewriterReady: () => performance.mark(MARKS.typewriter),
    renderBook,
    ensureStackLookup,
    status,
    showStorageError: reportFailure,
    settleInput: () => inputOrder.settle(),
  });
  session = flows;
  const libraryCallbacks = createLibraryCallbacks(controller, () => libraryListing);
  const bookCallbacks = createBookCallbacks(controller);

  // 8. Under automated testing the host names the workspace.
  if (isDesktopHost()) {
    try {
      const automation = await currentHost()!('ci_workspace_root', {});
      if (typeof automation === 'string' && automation !== '') {
        state.workspaceRoot = automation;
        state.chosenFolder = automation;
        state.automationRoot = automation;
        state.screen = 'library';
      }
    } catch {
      // an older host without the command: no automation
    }
  }

  // 9. Window-wide handlers (the machine's keys, knob and panels are the typewriter screen's own).
  window.addEventListener('pointerdown', () => machine.sound.ensureRunning(), true);
  window.addEventListener('keydown', (event) => {
    if (isEditableTarget(event.target)) return;
    machine.sound.ensureRunning();
    const key = event.key.toLowerCase();
    if (event.ctrlKey && !event.altKey && key === 'n') {
      if (state.screen === 'library') {
        event.preventDefault();
        libraryCallbacks.onNew();
      }
      return;
    }
    if (event.ctrlKey && !event.altKey && key === 'k') {
      event.preventDefault();
      void openSearch();
      return;
    }
    if (event.key === 'Escape') {
      if (overlay.showing) overlay.hide();
      else if (state.screen === 'typewriter') {
        event.preventDefault();
        machine.panels.toggleTopPanel();
      } else if (state.screen === 'book') void goBack();
    }
  });
  installSaveShortcut({
    screenKind: saveHandlers.screenKind,
    machine: saveHandlers.machine,
    bound: saveHandlers.bound,
    revealMachineButton: () => machine.panels.showTopPanel(),
  });
  closeHandler = beforeClose;
  // A browser tab may be closed without asking: what is due is saved as the page goes away.
  doc.addEventListener('visibilitychange', () => {
    if (doc.visibilityState === 'hidden') void state.store?.flush()?.catch(() => undefined);
  });

  // 10. The workspace, or the setup screen.
  if (state.workspaceRoot) {
    if (state.automationRoot) {
      try {
        await writeWorkspaceSettings({ rootPath: state.automationRoot });
      } catch (failure) {
        showStorageError(failure);
        return controller;
      }
    }
    try {
      await ensureStore();
      await showLibrary();
    } catch (failure) {
      const locked = isPersistError(failure) && failure.message === LOCKED_MESSAGE;
      state.workspaceRoot = '';
      // a folder held by another window is still the writer's choice: "Continue" tries again
      if (!locked) state.chosenFolder = null;
      showSetup();
    }
  } else {
    showSetup();
  }
  return controller;
}
