// The application's composition root: it makes the program's parts in the order they
// depend on each other (the machine, the workspace and its store, which screen shows, the
// typewriter session, the open book, the callback sets), connects the few that report
// to a part made after them, and starts on the workspace or the first-run setup.
import { browserLocalStorage, installInputOrder } from '../../core';
import { createOverlayLayer } from '../../books/overlay';
import { writeWorkspaceSettings } from '../../storage';
import { boundSaveMenu, installSaveShortcut } from '../../export';
import { openAboutOverlay, openWebsite } from '../dialogs';
import { createSessionFlows } from '../session';
import { createStatusLine } from '../status-line';
import { createTypewriterScreen } from '../typewriter';
import { installAppKeys } from './app-keys';
import { createBookCallbacks } from './book-callbacks';
import { createDeskSettings } from './desk-settings';
import { createLibraryCallbacks } from './library-callbacks';
import { createNavigation, MARKS } from './navigation';
import { createOpenBooks } from './open-book';
import { createSaveHandlers } from './save-handlers';
import { createStackLookups } from './stack-lookups';
import { initialState } from './state';
import { createWorkspace, rememberedRoot } from './workspace';
import { keepsFolderChoice } from './workspace-lock';

declare global {
  interface Window {
    /** Called by the host before the window closes: true when everything is on disk. */
    folioloomBeforeClose?: () => Promise<boolean>;
  }
}

export async function startApplication(doc: Document = document): Promise<void> {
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
  const root = await rememberedRoot();

  // 3-6. Settings, sound, engine and the measured machine, all made by the typewriter screen.
  const machine = await createTypewriterScreen(machineHost);
  const statusLine = createStatusLine({ tape: machine.statusLabel });
  doc.body.append(statusLine.strip);
  const status = (text: string): void => statusLine.show(text);

  // 7. The state and the parts, each over the ones before it.
  const state = initialState(root);
  const workspace = createWorkspace({ state, overlay, status });
  const saving = createSaveHandlers({ state, engine: () => machine.engine, status });
  const navigation = createNavigation({
    state,
    screenRoot,
    machine,
    statusLine,
    workspace,
    boundSaveMenu: boundSaveMenu(saving.bound.exportBusy),
    openWebsite: () => void openWebsite(),
  });
  workspace.whenOpenedAnyway(() => {
    if (state.screen === 'library' || state.screen === 'setup') void navigation.showLibrary().catch((failure: unknown) => workspace.errors.report(failure));
  });
  const lookups = createStackLookups(state);
  const session = createSessionFlows({
    state,
    machine,
    entryStorage: browserLocalStorage(),
    showTypewriter: () => navigation.switchScreen('typewriter'),
    typewriterReady: () => performance.mark(MARKS.typewriter),
    renderBook: navigation.renderBook,
    ensureStackLookup: lookups.ensure,
    status,
    holdStatus: (text) => statusLine.hold(text),
    showStorageError: workspace.errors.report,
    settleInput: () => inputOrder.settle(),
  });
  const notice = (text: string): void => {
    statusLine.hold(text);
    if (machine.isShown()) machine.panels.showTopPanel();
  };
  const books = createOpenBooks({ state, workspace, navigation, session, lookups, machine, passing: (text) => statusLine.pass(text), notice });
  const openDeskSettings = createDeskSettings({ state, overlay, workspace, navigation, books, session });
  const library = createLibraryCallbacks({
    state,
    overlay,
    workspace,
    navigation,
    books,
    lookups,
    status,
    openDeskSettings,
    openAbout: () => openAboutOverlay(overlay, () => void openWebsite()),
  });
  const book = createBookCallbacks({ state, overlay, machine, workspace, navigation, books, session, lookups, saving, status, openDeskSettings });

  // Parts that report to parts made after them are connected now, before any event can come.
  navigation.connect({ library, book });
  workspace.saveWith(books.source);
  machine.connect({
    ejectAndFeed: () => void session.ejectAndFeed(),
    insert: () => void session.insertPaper(),
    leave: () => void session.leaveTypewriter(),
    markDirty: workspace.markDirty,
    keystrokes: session.recordKeystrokes,
    save: saving.machine,
    exportSheetText: saving.exportSheetText,
    exportSheetPng: saving.exportSheetPng,
  });

  // 8. Under automated testing the host names the workspace.
  await workspace.takeAutomationRoot();

  // 9. Window-wide handlers (the machine's keys, knob and panels are the typewriter screen's own).
  installAppKeys(state, overlay, machine, { newBook: library.onNew, search: library.onSearch, back: () => void books.goBack() });
  installSaveShortcut({
    screenKind: saving.screenKind,
    machine: saving.machine,
    bound: saving.bound,
    revealMachineButton: () => machine.panels.showTopPanel(),
  });
  closeHandler = books.beforeClose;
  // A browser tab may be closed without asking: what is due is saved as the page goes away.
  doc.addEventListener('visibilitychange', () => {
    if (doc.visibilityState === 'hidden') void state.store?.flush()?.catch(() => undefined);
  });

  // 10. The workspace, or the setup screen.
  if (!state.workspaceRoot) {
    navigation.showSetup();
    return;
  }
  if (state.automationRoot) {
    try {
      await writeWorkspaceSettings({ rootPath: state.automationRoot });
    } catch (failure) {
      workspace.errors.show(failure);
      return;
    }
  }
  try {
    await workspace.ensureStore();
    await navigation.showLibrary();
  } catch (failure) {
    state.workspaceRoot = '';
    // a folder held by another window, or whose lock file is in the way, is still the writer's choice: "Continue" tries again
    if (!keepsFolderChoice(failure)) state.chosenFolder = null;
    navigation.showSetup();
  }
}
