// The one storage error overlay: what went wrong, on which file, and the way out.
import { overlayActions, overlayBox, overlayButton, type OverlayLayer } from '../../books/overlay';
import { hostErrorCode, isHostFailure, isPersistError, persistErrorDetail } from '../../storage';

export const STORAGE_ERROR_HEADING = 'Could not save or read';
export const STORAGE_ERROR_NOTE = 'Text in memory is kept. Fix folder access and try again.';

export interface StorageErrorView {
  message: string;
  path: string;
  detail: string;
  offerFolder: boolean;
}

function plainText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

export const WORKSPACE_GONE_MESSAGE = 'The workspace folder is not there any more: it was moved or deleted, or its drive is not connected.';

// The host's code for a workspace root that is gone, and the names a browser gives a folder
// handle whose folder was removed: found on the error or on what it was caused by.
const GONE_NAMES = new Set(['NotFoundError', 'NoModificationAllowedError']);

function isWorkspaceGone(error: unknown, depth = 0): boolean {
  if (hostErrorCode(error) === 'workspace-missing') return true;
  if (depth > 3 || !(error instanceof Error || (typeof DOMException !== 'undefined' && error instanceof DOMException))) return false;
  const failure = error as Error;
  return GONE_NAMES.has(failure.name) || isWorkspaceGone((failure as { cause?: unknown }).cause, depth + 1);
}

/** What the overlay shows for a failure; `workspace` names the folder when the failure is the folder itself gone. */
export function storageErrorView(error: unknown, workspace = ''): StorageErrorView {
  if (isWorkspaceGone(error)) {
    const detail = isPersistError(error) ? persistErrorDetail(error) : plainText(error);
    return { message: WORKSPACE_GONE_MESSAGE, path: workspace, detail, offerFolder: true };
  }
  if (isPersistError(error)) {
    return { message: error.message, path: error.path ?? '', detail: persistErrorDetail(error), offerFolder: error.needsFolder === true };
  }
  const message = plainText(error);
  // the host names the file its failure is about
  const path = isHostFailure(error) ? error.path : '';
  return { message, path, detail: '', offerFolder: /notreadableerror|notallowederror/i.test(message) };
}

/** The status line's text for the error: the message and, after a blank, the path. */
export function storageErrorStatus(view: StorageErrorView): string {
  return view.path ? `${view.message} ${view.path}` : view.message;
}

/** The overlay's box; `note` replaces the usual last line where the writer must know more (a close refused). */
export function storageErrorBox(view: StorageErrorView, actions: { onChooseFolder(): void; onOk(): void }, note = STORAGE_ERROR_NOTE): HTMLElement {
  const heading = document.createElement('h2');
  heading.className = 'ol-heading';
  heading.textContent = STORAGE_ERROR_HEADING;
  const box = overlayBox('storage-error', heading);
  box.setAttribute('role', 'alertdialog');
  const message = document.createElement('p');
  message.className = 'storage-error__message';
  message.textContent = view.message;
  box.append(heading, message);
  if (view.path) {
    const path = document.createElement('code');
    path.className = 'storage-error__path';
    path.textContent = view.path;
    box.append(path);
  }
  if (view.detail) {
    const detail = document.createElement('p');
    detail.className = 'storage-error__detail muted';
    detail.textContent = view.detail;
    box.append(detail);
  }
  const noteLine = document.createElement('p');
  noteLine.className = 'storage-error__note muted';
  noteLine.textContent = note;
  box.append(noteLine);
  const buttons: HTMLButtonElement[] = [];
  if (view.offerFolder) buttons.push(overlayButton('Choose folder again\u2026', 'plain', actions.onChooseFolder));
  buttons.push(overlayButton('OK', 'primary', actions.onOk));
  box.append(overlayActions(...buttons));
  return box;
}

export const CLOSE_REFUSED = 'Not closed: the last changes could not be saved. Close again to quit without them.';

/** The one overlay every storage failure is shown in, with the way out. */
export interface StorageErrors {
  /** Shows the failure in the overlay and on the status line. */
  show(error: unknown): void;
  /** Shows the failure unless the overlay already showed this very one. */
  report(error: unknown): void;
  /**
   * A close whose save failed keeps the window open once, with the failure on screen; a
   * writer who closes again after reading it means to go. True when the window may close.
   */
  closeDespite(failure: unknown): boolean;
  /** Saving works again (the folder was chosen again): a refused close is forgotten. */
  saved(): void;
}

export interface StorageErrorsDeps {
  overlay: OverlayLayer;
  status(text: string): void;
  /** The workspace folder, named when the failure is the folder itself gone. */
  workspaceRoot(): string;
  /** "Choose folder again…". */
  chooseFolderAgain(): void;
}

export function createStorageErrors(deps: StorageErrorsDeps): StorageErrors {
  const reported = new WeakSet<object>();
  let closeRefused = false;

  const show = (error: unknown): void => {
    if (error !== null && typeof error === 'object') reported.add(error);
    const view = storageErrorView(error, deps.workspaceRoot());
    deps.status(storageErrorStatus(view));
    deps.overlay.show(
      storageErrorBox(view, { onOk: () => deps.overlay.hide(), onChooseFolder: () => deps.chooseFolderAgain() }, closeRefused ? CLOSE_REFUSED : undefined),
    );
  };

  return {
    show,
    report: (error) => {
      if (error !== null && typeof error === 'object' && reported.has(error)) return;
      show(error);
    },
    closeDespite: (failure) => {
      if (closeRefused) return true;
      closeRefused = true;
      show(failure);
      return false;
    },
    saved: () => {
      closeRefused = false;
    },
  };
}
