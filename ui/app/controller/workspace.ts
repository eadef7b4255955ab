// The workspace folder and the one store opened on it: the folder's lock and its renewal,
// opening the store on first need and dropping it when the folder changes or another
// window takes it, choosing the folder again, and the overlay every storage failure shows.
import type { OverlayLayer } from '../../books/overlay';
import {
  LibraryStore,
  chooseWorkspaceFolder,
  currentHost,
  hasFolderAccess,
  hasLegacyRecords,
  isDesktopHost,
  isPersistError,
  announceHeldWorkspace,
  migrateLegacyRecords,
  openStorageBackend,
  persistError,
  readWorkspaceSettings,
  writeWorkspaceSettings,
  type OpenBookSource,
  type WorkspaceSettings,
} from '../../storage';
import type { ControllerState } from './state';
import { createStorageErrors, type StorageErrors } from './storage-error';
import {
  createWorkspaceLock,
  isFromElsewhere,
  keepLockAlive,
  LOCK_LOST_MESSAGE,
  LOCKED_MESSAGE,
  openElsewhereFailure,
  thisComputer,
  type WorkspaceLock,
} from './workspace-lock';

export const ACCESS_RESTORED = 'Access restored, save retried.';
/** How often typing without a store asks for the workspace folder again. */
const RECONNECT_MS = 15_000;

export async function readSettingsQuietly(): Promise<WorkspaceSettings | null> {
  try {
    return await readWorkspaceSettings();
  } catch {
    // a corrupt remembered record in the browser is no record: the writer chooses again
    return null;
  }
}

/** The workspace folder remembered from the last run, or '' when there is none or a browser may not reach it. */
export async function rememberedRoot(): Promise<string> {
  const remembered = await readSettingsQuietly();
  const root = remembered?.rootPath ?? '';
  if (!isDesktopHost() && root && !(await hasFolderAccess().catch(() => false))) return '';
  return root;
}

/** Remembers the chosen folder for the next run, keeping the other settings. */
export async function rememberRoot(folder: string): Promise<void> {
  const settings = await readSettingsQuietly();
  await writeWorkspaceSettings({ ...(settings ?? {}), rootPath: folder });
}

export interface Workspace {
  readonly errors: StorageErrors;
  /** The store of the workspace folder, opened (and the folder locked) on first need. */
  ensureStore(): Promise<LibraryStore>;
  /** Lets the store and the folder's lock go: the folder changed, or access is to be tried again. */
  dropStore(): void;
  /** Something changed: the store saves it soon, or, when it was dropped, the folder is asked for again now and then. */
  markDirty(): void;
  /** "Choose folder again…": a folder is chosen (or the same one tried again) and everything is saved there. */
  chooseFolderAgain(): Promise<void>;
  /** Gives up the folder's lock, so that the next start need not wait for it to go stale. */
  releaseLock(): Promise<void>;
  /** The folder is open on another computer and the writer chose to open it here anyway. */
  openAnyway(): Promise<void>;
  /** What draws the screen again once the folder was opened anyway. */
  whenOpenedAnyway(redraw: () => void): void;
  /** Whether another window took the folder over while a book was open here: what was typed since is only in memory. */
  readonly lockLost: boolean;
  /**
   * The window closes: nothing is written into the folder any more. The store's automatic
   * save and the lock's renewal stop, and typing in the last moments asks for no folder.
   */
  close(): void;
  /** What every store opened here saves automatically. */
  saveWith(source: OpenBookSource): void;
  /** Under automated testing the host names the workspace; true when it did. */
  takeAutomationRoot(): Promise<boolean>;
}

export interface WorkspaceDeps {
  state: ControllerState;
  overlay: OverlayLayer;
  status(text: string): void;
}

export function createWorkspace(deps: WorkspaceDeps): Workspace {
  const { state, overlay, status } = deps;
  const errors = createStorageErrors({
    overlay,
    status,
    workspaceRoot: () => state.workspaceRoot,
    chooseFolderAgain: () => void chooseFolderAgain(),
    openAnyway: () => void openAnyway(),
  });
  let saving: OpenBookSource = { bookToSave: () => null };
  let lock: WorkspaceLock | null = null;
  let stopRenewing: (() => void) | null = null;
  // Which opening of the store is current: a save of a store already dropped (the folder
  // gone, another chosen) may still fail after the writer has gone on, and is not told.
  let storeGeneration = 0;
  let opening: Promise<LibraryStore> | null = null;
  let lastReconnect = 0;
  let closed = false;
  let lockLost = false;
  // taken over from another computer on the writer's word, for the next opening only
  let evenFromElsewhere = false;
  let reopened: () => void = () => undefined;

  const stopRenewal = (): void => {
    stopRenewing?.();
    stopRenewing = null;
  };

  const dropStore = (): void => {
    storeGeneration++;
    stopRenewal();
    state.store?.close();
    state.store = null;
    const held = lock;
    lock = null;
    if (held) void announceHeldWorkspace('');
    void held?.release().catch(() => undefined);
  };

  const openStore = async (): Promise<LibraryStore> => {
    const workspaceRoot = state.workspaceRoot;
    let held: WorkspaceLock | null = null;
    let store: LibraryStore;
    try {
      const backend = await openStorageBackend(workspaceRoot);
      const computer = await thisComputer();
      held = createWorkspaceLock(backend, undefined, undefined, computer);
      const answer = await held.acquire({ evenFromElsewhere });
      evenFromElsewhere = false;
      if (!answer.held) {
        held = null;
        if (isFromElsewhere(answer.holder, computer)) throw openElsewhereFailure(answer.holder.computer!);
        throw persistError(workspaceRoot, undefined, { human: LOCKED_MESSAGE });
      }
      const generation = storeGeneration;
      store = await LibraryStore.openWith(
        backend,
        (problem) => {
          if (generation === storeGeneration) errors.show(problem);
        },
        { onSaved: () => errors.saved() },
      );
    } catch (failure) {
      void held?.release().catch(() => undefined);
      if (!(isPersistError(failure) && failure.needsFolder)) errors.show(failure);
      throw failure;
    }
    const settings = await readSettingsQuietly();
    store.gitMarkdownExport = settings?.gitMarkdownExport ?? false;
    if (!isDesktopHost() && hasLegacyRecords()) {
      const moved = await migrateLegacyRecords(store.fs);
      if (moved > 0) status(`Moved ${moved} records from browser memory into the chosen folder.`);
    }
    store.watch(saving);
    lock = held;
    lockLost = false;
    state.store = store;
    stopRenewal();
    stopRenewing = keepLockAlive(held, () => {
      // Another window has the folder now: this one stops saving at once and keeps the text.
      state.store?.close();
      state.store = null;
      lock = null;
      stopRenewing = null;
      lockLost = state.openBook !== null;
      void announceHeldWorkspace('');
      errors.show(persistError(state.workspaceRoot, undefined, { human: LOCK_LOST_MESSAGE }));
    });
    void announceHeldWorkspace(workspaceRoot);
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

  /**
   * Typing goes on after the store was dropped (another window took the folder): now and
   * then the folder is asked for again, which saves everything once it is free and shows
   * the overlay again while it is not.
   */
  const reconnect = (): void => {
    if (closed || !state.openBook || !state.workspaceRoot || Date.now() - lastReconnect < RECONNECT_MS) return;
    lastReconnect = Date.now();
    void ensureStore()
      .then((store) => store.markDirty())
      .catch(() => undefined);
  };

  async function openAnyway(): Promise<void> {
    evenFromElsewhere = true;
    dropStore();
    // refused at start-up, the folder stayed the writer's choice while the setup screen showed
    const refusedAtStart = !state.workspaceRoot && state.chosenFolder !== null;
    if (refusedAtStart) state.workspaceRoot = state.chosenFolder!;
    try {
      const store = await ensureStore();
      overlay.hide();
      store.markDirty();
      // the library was drawn without a store, or not at all: it is drawn now that there is one
      reopened();
    } catch (failure) {
      if (refusedAtStart) state.workspaceRoot = '';
      errors.report(failure);
    }
  }

  async function chooseFolderAgain(): Promise<void> {
    try {
      const folder = await chooseWorkspaceFolder();
      if (folder) {
        state.workspaceRoot = folder;
        state.chosenFolder = folder;
        await rememberRoot(folder);
      }
      dropStore();
      const store = await ensureStore();
      store.markDirty();
      await store.flush();
      overlay.hide();
      errors.saved();
      status(ACCESS_RESTORED);
    } catch (failure) {
      errors.report(failure);
    }
  }

  return {
    errors,
    ensureStore,
    dropStore,
    markDirty: () => {
      if (state.store) state.store.markDirty();
      else reconnect();
    },
    chooseFolderAgain,
    releaseLock: async () => {
      await lock?.release();
    },
    openAnyway,
    whenOpenedAnyway: (redraw) => {
      reopened = redraw;
    },
    get lockLost() {
      return lockLost;
    },
    close: () => {
      closed = true;
      storeGeneration++;
      stopRenewal();
      state.store?.close();
      state.store = null;
      lock = null;
    },
    saveWith: (source) => {
      saving = source;
    },
    takeAutomationRoot: async () => {
      if (!isDesktopHost()) return false;
      try {
        const automation = await currentHost()!('ci_workspace_root', {});
        if (typeof automation === 'string' && automation !== '') {
          state.workspaceRoot = automation;
          state.chosenFolder = automation;
          state.automationRoot = automation;
          state.screen = 'library';
          return true;
        }
      } catch {
        // an older host without the command: no automation
      }
      return false;
    },
  };
}
