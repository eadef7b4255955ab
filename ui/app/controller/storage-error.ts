// The one box in which storage troubles and notices reach the writer: what happened, in
// the writer's terms, which files were concerned and what was done with them, the raw
// error at most as a detail line, and the way out. Each case has its own words: a full
// drive, a read-only folder, a folder gone, a save cut off after which every record was
// whole, damaged files set aside, and the failures no one foresaw.
import { overlayActions, overlayBox, overlayButton, type OverlayLayer } from '../../books/overlay';
import { isHostFailure, isPersistError, isStoreNotice, persistErrorDetail, type NoticeStep, type StoreNotice } from '../../storage';
import { isOpenElsewhere } from './workspace-lock';
import { failureKind } from './failure-kind';

export const STORAGE_ERROR_HEADING = 'Could not save or read';
export const STORAGE_ERROR_NOTE = 'Text in memory is kept. Fix folder access and try again.';
export const WORKSPACE_GONE_MESSAGE = 'The workspace folder is not there any more: it was moved or deleted, or its drive is not connected.';

/** The words of the kinds of failure the writer can do something about; the raw error follows as a detail. */
export const FAILURE_TEXTS = {
  diskFull: {
    heading: 'The drive is full',
    message: 'There is no room left on the drive that holds your books, so the last changes are not on it yet. Free some space there: saving resumes by itself once there is room.',
    note: 'Everything you typed is kept in memory meanwhile.',
  },
  readOnly: {
    heading: 'The folder cannot be written to',
    message: 'The drive or folder that holds your books is read-only, so the last changes could not be saved. Make it writable, or choose another folder for your books.',
    note: 'Everything you typed is kept in memory meanwhile.',
  },
  noPermission: {
    heading: 'No permission to save here',
    message: 'folioloom is not allowed to write in the folder that holds your books, so the last changes could not be saved. Allow it, or choose another folder for your books.',
    note: 'Everything you typed is kept in memory meanwhile.',
  },
} as const;

export const NOTICE_HEADINGS: Readonly<Record<StoreNotice['kind'], string>> = {
  'interrupted-save': 'An interrupted save was repaired',
  'set-aside': 'A damaged file was set aside',
  'sheets-returned': 'Sheets are back in the book',
  'outside-conflicts': 'Edited in two places',
  'record-disagrees': 'A record named another folder',
  'other-computer': 'Changed on another computer too',
  'library-joined': 'Books are back in the library',
};

export const OPEN_ELSEWHERE_HEADING = 'Open on another computer';
export const OPEN_ANYWAY = 'Open here anyway';

/** An interrupted save after which nothing had to be repaired. */
export const NOTHING_LOST_HEADING = 'Nothing was lost';

export interface StorageErrorView {
  /** `notice`: something found and dealt with; `failure`: something that did not happen. */
  tone: 'failure' | 'notice';
  heading: string;
  message: string;
  path: string;
  /** Files concerned, each with what was done. */
  steps: readonly NoticeStep[];
  detail: string;
  note: string;
  offerFolder: boolean;
  /** The folder is open on another computer: the writer may open it here anyway. */
  offerOpenAnyway?: boolean;
}

function plainText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

function rawDetail(error: unknown): string {
  return isPersistError(error) ? persistErrorDetail(error) || error.message : plainText(error);
}

function noticeView(notice: StoreNotice): StorageErrorView {
  const clean = notice.kind === 'interrupted-save' && notice.steps.length === 0;
  const heading = clean ? NOTHING_LOST_HEADING : notice.kind === 'set-aside' && notice.steps.length > 1 ? 'Damaged files were set aside' : NOTICE_HEADINGS[notice.kind];
  return { tone: 'notice', heading, message: notice.message, path: '', steps: notice.steps, detail: '', note: '', offerFolder: false };
}

/** What the box shows for a failure or a notice; `workspace` names the folder when the failure is the folder itself gone. */
export function storageErrorView(error: unknown, workspace = ''): StorageErrorView {
  if (isStoreNotice(error)) return noticeView(error);
  if (isOpenElsewhere(error)) {
    return { tone: 'failure', heading: OPEN_ELSEWHERE_HEADING, message: (error as Error).message, path: '', steps: [], detail: '', note: '', offerFolder: false, offerOpenAnyway: true };
  }
  // the store and the host name the file their failure is about
  const path = isPersistError(error) ? (error.path ?? '') : isHostFailure(error) ? error.path : '';
  const base = { tone: 'failure' as const, steps: [], path };
  const kind = failureKind(error);
  if (kind === 'folder-gone') {
    return { ...base, heading: STORAGE_ERROR_HEADING, message: WORKSPACE_GONE_MESSAGE, path: workspace, detail: rawDetail(error), note: STORAGE_ERROR_NOTE, offerFolder: true };
  }
  if (kind === 'disk-full') return { ...base, ...FAILURE_TEXTS.diskFull, detail: rawDetail(error), offerFolder: false };
  if (kind === 'read-only') return { ...base, ...FAILURE_TEXTS.readOnly, detail: rawDetail(error), offerFolder: true };
  if (kind === 'no-permission') return { ...base, ...FAILURE_TEXTS.noPermission, detail: rawDetail(error), offerFolder: true };
  if (isPersistError(error)) {
    return { ...base, heading: STORAGE_ERROR_HEADING, message: error.message, detail: persistErrorDetail(error), note: STORAGE_ERROR_NOTE, offerFolder: error.needsFolder === true };
  }
  const message = plainText(error);
  return { ...base, heading: STORAGE_ERROR_HEADING, message, detail: '', note: STORAGE_ERROR_NOTE, offerFolder: /notreadableerror|notallowederror/i.test(message) };
}

/** The status line's text for the error: the message and, after a blank, the path. */
export function storageErrorStatus(view: StorageErrorView): string {
  return view.path ? `${view.message} ${view.path}` : view.message;
}

function line(tag: 'p' | 'code' | 'li', className: string, text: string): HTMLElement {
  const node = document.createElement(tag);
  node.className = className;
  node.textContent = text;
  return node;
}

/** One message of the box: its heading, its words, the files and what was done, the detail. */
function messageSection(view: StorageErrorView, note: string): HTMLElement {
  const section = document.createElement('section');
  section.className = `storage-error__section storage-error__section--${view.tone}`;
  const heading = document.createElement('h2');
  heading.className = 'ol-heading';
  heading.textContent = view.heading;
  section.append(heading, line('p', 'storage-error__message', view.message));
  if (view.path) section.append(line('code', 'storage-error__path', view.path));
  if (view.steps.length > 0) {
    const list = document.createElement('ul');
    list.className = 'storage-error__steps';
    for (const step of view.steps) {
      const item = document.createElement('li');
      item.append(line('code', 'storage-error__path', step.path));
      const said = step.problem ? `${step.problem}: ${step.done}.` : `${step.done}.`;
      item.append(line('p', 'storage-error__step', said.charAt(0).toUpperCase() + said.slice(1)));
      list.append(item);
    }
    section.append(list);
  }
  if (view.detail) section.append(line('p', 'storage-error__detail muted', view.detail));
  if (note) section.append(line('p', 'storage-error__note muted', note));
  return section;
}

/** The overlay's box; `note` replaces the usual last line where the writer must know more (a close refused). */
export function storageErrorBox(view: StorageErrorView, actions: { onChooseFolder(): void; onOk(): void; onOpenAnyway?(): void }, note: string = view.note): HTMLElement {
  const section = messageSection(view, note);
  const box = overlayBox('storage-error', section.querySelector('h2')!);
  box.setAttribute('role', view.tone === 'failure' ? 'alertdialog' : 'dialog');
  box.append(section);
  const buttons: HTMLButtonElement[] = [];
  if (view.offerFolder) buttons.push(overlayButton('Choose folder again\u2026', 'plain', actions.onChooseFolder));
  if (view.offerOpenAnyway && actions.onOpenAnyway) buttons.push(overlayButton(OPEN_ANYWAY, 'plain', actions.onOpenAnyway));
  const ok = overlayButton('OK', 'primary', actions.onOk);
  // Enter reads the message and closes the box; another folder is chosen on purpose
  ok.autofocus = true;
  buttons.push(ok);
  box.append(overlayActions(...buttons));
  return box;
}

/**
 * Adds a message to a box already shown, above its buttons, so that what came in while the
 * writer reads is not lost behind it; a message the box already says is not said twice.
 * Returns false when the box cannot take it (it offers no folder and this message needs one).
 */
export function addToStorageErrorBox(box: HTMLElement, view: StorageErrorView): boolean {
  if (view.offerFolder && !box.querySelector('.ol-actions .ol-btn:not(.ol-btn--primary)')) return false;
  const said = [...box.querySelectorAll('.storage-error__section')].some(
    (section) => section.querySelector('.storage-error__message')?.textContent === view.message && view.steps.length === 0,
  );
  if (said) return true;
  box.querySelector('.ol-actions')!.before(messageSection(view, view.note));
  return true;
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
  /** Saving works again: a refused close and the messages the writer closed are forgotten. */
  saved(): void;
}

export interface StorageErrorsDeps {
  overlay: OverlayLayer;
  status(text: string): void;
  /** The workspace folder, named when the failure is the folder itself gone. */
  workspaceRoot(): string;
  /** "Choose folder again…". */
  chooseFolderAgain(): void;
  /** "Open here anyway", for a folder open on another computer. */
  openAnyway?(): void;
}

export function createStorageErrors(deps: StorageErrorsDeps): StorageErrors {
  const reported = new WeakSet<object>();
  let closeRefused = false;
  // A trouble that lasts (the folder unplugged) fails every save until it ends; once the writer
  // has read it and closed the box, it is kept on the status line instead of taking the keys
  // again every few seconds. What is in the open box is what OK will count as read.
  let inBox = new Set<string>();
  let closedByWriter = new Set<string>();
  const keyOf = (view: StorageErrorView): string | null => (view.steps.length === 0 ? `${view.message}\n${view.path}` : null);

  const show = (error: unknown): void => {
    if (error !== null && typeof error === 'object') reported.add(error);
    const view = storageErrorView(error, deps.workspaceRoot());
    deps.status(storageErrorStatus(view));
    const key = keyOf(view);
    if (key !== null && closedByWriter.has(key) && !closeRefused) return;
    // a message that comes while another is read joins it instead of taking its place; a
    // refused close is the exception: its box says, last, what closing again will do
    const shown = deps.overlay.showing && !closeRefused ? deps.overlay.element.querySelector<HTMLElement>('.storage-error') : null;
    if (shown && addToStorageErrorBox(shown, view)) {
      if (key !== null) inBox.add(key);
      return;
    }
    inBox = new Set(key === null ? [] : [key]);
    const onOk = (): void => {
      closedByWriter = new Set([...closedByWriter, ...inBox]);
      deps.overlay.hide();
    };
    deps.overlay.show(
      storageErrorBox(view, { onOk, onChooseFolder: () => deps.chooseFolderAgain(), onOpenAnyway: deps.openAnyway && (() => deps.openAnyway!()) }, closeRefused ? CLOSE_REFUSED : undefined),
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
      closedByWriter = new Set();
    },
  };
}
