// What the desk settings overlay does: the Markdown copy for Git, an archive copy of the
// open book, and another workspace folder, into which the open book is not carried.
import { chooseWorkspaceFolder, isDesktopHost, readWorkspaceSettings, writeWorkspaceSettings } from '../../storage';
import type { OverlayLayer } from '../../books/overlay';
import { openDeskSettingsOverlay } from '../dialogs';
import type { SessionFlows } from '../session';
import type { Navigation } from './navigation';
import type { OpenBooks } from './open-book';
import type { ControllerState } from './state';
import type { Workspace } from './workspace';

export interface DeskSettingsDeps {
  state: ControllerState;
  overlay: OverlayLayer;
  workspace: Workspace;
  navigation: Navigation;
  books: OpenBooks;
  session: SessionFlows;
}

/** Opens the desk settings overlay. */
export function createDeskSettings(deps: DeskSettingsDeps): () => void {
  const { state, overlay, workspace } = deps;

  const setGitMarkdownExport = async (on: boolean): Promise<void> => {
    if (state.store) state.store.gitMarkdownExport = on;
    try {
      const settings = await readWorkspaceSettings();
      if (settings) await writeWorkspaceSettings({ ...settings, gitMarkdownExport: on });
    } catch (failure) {
      workspace.errors.report(failure);
    }
  };

  const archiveBook = async (): Promise<string | null> => {
    const open = state.openBook;
    if (!open) return null;
    try {
      const store = await workspace.ensureStore();
      return await store.backupBook(open.book.folderName);
    } catch (failure) {
      workspace.errors.report(failure);
      return null;
    }
  };

  const changeFolder = async (): Promise<void> => {
    try {
      const chosen = await chooseWorkspaceFolder();
      if (!chosen) return;
      // the open book belongs to the old folder: it is saved there before it is closed
      if (state.openBook && state.store) {
        await deps.session.endSession();
        await deps.books.saveOpenBook();
      }
      state.workspaceRoot = chosen;
      state.chosenFolder = chosen;
      const settings = await readWorkspaceSettings();
      await writeWorkspaceSettings({ ...(settings ?? {}), rootPath: chosen });
      workspace.dropStore();
      state.openBook = null;
      state.session = null;
      overlay.hide();
      await deps.navigation.showLibrary();
    } catch (failure) {
      workspace.errors.report(failure);
    }
  };

  return () =>
    openDeskSettingsOverlay(
      overlay,
      {
        workspaceRoot: state.workspaceRoot,
        desktop: isDesktopHost(),
        gitMarkdownExport: state.store?.gitMarkdownExport ?? false,
        canArchive: state.openBook !== null,
      },
      {
        setGitMarkdownExport: (on) => void setGitMarkdownExport(on),
        archiveBook,
        changeFolder: () => void changeFolder(),
      },
    );
}
