// The desk settings overlay: where the books live, the Markdown copy for Git, and an
// archive copy of the open book.
import { overlayActions, overlayBox, overlayButton } from '../../books/overlay';
import { chooseWorkspaceFolder, isDesktopHost, readWorkspaceSettings, writeWorkspaceSettings } from '../../storage';
import type { Controller } from '../controller/controller-api';

function text<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, content: string): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  element.className = className;
  element.textContent = content;
  return element;
}

export function folderLine(root: string, desktop: boolean): string {
  return desktop ? root : `Folder \u201c${root}\u201d on this computer (open in Explorer)`;
}

export function openDeskSettingsOverlay(ctl: Controller): void {
  const { state, overlay } = ctl;
  const heading = text('h2', 'ol-heading', 'Desk settings');
  const box = overlayBox('desk-settings', heading);
  const folder = text('p', 'desk-settings__folder', folderLine(state.workspaceRoot, isDesktopHost()));
  const change = overlayButton('Change\u2026', 'plain', () => void changeFolder());

  const copy = document.createElement('label');
  copy.className = 'desk-settings__check';
  const check = document.createElement('input');
  check.type = 'checkbox';
  check.checked = state.store?.gitMarkdownExport ?? false;
  const code = text('code', '', '.clattern/git-export/');
  const words = document.createElement('span');
  words.className = 'desk-settings__check-text';
  words.append(document.createTextNode('Copy Markdown into '), code, document.createTextNode(' (Git / Obsidian)'));
  copy.append(check, words);
  check.addEventListener('change', () => void setGitExport(check.checked));

  const archive = overlayButton('Archive this book\u2026', 'plain', () => void archiveBook());
  archive.disabled = state.openBook === null;
  const result = text('p', 'desk-settings__result muted', '');
  result.hidden = true;

  box.append(
    heading,
    text('p', 'ol-label muted', 'Workspace folder'),
    folder,
    change,
    text('p', 'ol-label muted', 'Saving'),
    copy,
    archive,
    result,
    overlayActions(overlayButton('Close', 'primary', () => overlay.hide())),
  );
  overlay.show(box);

  async function setGitExport(on: boolean): Promise<void> {
    if (state.store) state.store.gitMarkdownExport = on;
    try {
      const settings = await readWorkspaceSettings();
      if (settings) await writeWorkspaceSettings({ ...settings, gitMarkdownExport: on });
    } catch (failure) {
      ctl.reportFailure(failure);
    }
  }

  async function archiveBook(): Promise<void> {
    const open = state.openBook;
    if (!open) return;
    try {
      const store = await ctl.ensureStore();
      const location = await store.backupBook(open.book.folderName);
      result.textContent = `Copy: ${location}`;
      result.hidden = false;
    } catch (failure) {
      ctl.reportFailure(failure);
    }
  }

  async function changeFolder(): Promise<void> {
    try {
      const chosen = await chooseWorkspaceFolder();
      if (!chosen) return;
      // the open book belongs to the old folder: it is saved there before it is closed
      if (state.openBook && state.store) {
        await ctl.session.endSession();
        await ctl.saveOpenBook();
      }
      state.workspaceRoot = chosen;
      state.chosenFolder = chosen;
      const settings = await readWorkspaceSettings();
      await writeWorkspaceSettings({ ...(settings ?? {}), rootPath: chosen });
      ctl.dropStore();
      state.openBook = null;
      state.session = null;
      overlay.hide();
      await ctl.showLibrary();
    } catch (failure) {
      ctl.reportFailure(failure);
    }
  }
}
