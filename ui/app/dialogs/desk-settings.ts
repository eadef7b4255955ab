// The desk settings overlay: where the books live, the Markdown copy for Git, and an
// archive copy of the open book.
import { overlayActions, overlayBox, overlayButton, type OverlayLayer } from '../../books/overlay';

function text<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, content: string): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  element.className = className;
  element.textContent = content;
  return element;
}

export function folderLine(root: string, desktop: boolean): string {
  return desktop ? root : `Folder \u201c${root}\u201d on this computer (open in Explorer)`;
}

export interface DeskSettingsView {
  workspaceRoot: string;
  /** Inside the desktop host the folder is named by its path. */
  desktop: boolean;
  gitMarkdownExport: boolean;
  /** Only an open book can be archived. */
  canArchive: boolean;
}

export interface DeskSettingsActions {
  setGitMarkdownExport(on: boolean): void;
  /** Makes an archive copy of the open book: where it went, or null when it was not made. */
  archiveBook(): Promise<string | null>;
  /** "Change…": another workspace folder. */
  changeFolder(): void;
}

export function openDeskSettingsOverlay(overlay: OverlayLayer, view: DeskSettingsView, actions: DeskSettingsActions): void {
  const heading = text('h2', 'ol-heading', 'Desk settings');
  const box = overlayBox('desk-settings', heading);
  const folder = text('p', 'desk-settings__folder', folderLine(view.workspaceRoot, view.desktop));
  const change = overlayButton('Change\u2026', 'plain', () => actions.changeFolder());

  const copy = document.createElement('label');
  copy.className = 'desk-settings__check';
  const check = document.createElement('input');
  check.type = 'checkbox';
  check.checked = view.gitMarkdownExport;
  const code = text('code', '', '.clattern/git-export/');
  const words = document.createElement('span');
  words.className = 'desk-settings__check-text';
  words.append(document.createTextNode('Copy Markdown into '), code, document.createTextNode(' (Git / Obsidian)'));
  copy.append(check, words);
  check.addEventListener('change', () => actions.setGitMarkdownExport(check.checked));

  const archive = overlayButton('Archive this book\u2026', 'plain', () => void archiveBook());
  archive.disabled = !view.canArchive;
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

  async function archiveBook(): Promise<void> {
    const location = await actions.archiveBook();
    if (location === null) return;
    result.textContent = `Copy: ${location}`;
    result.hidden = false;
  }
}
