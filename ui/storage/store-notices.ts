// What the store tells the writer that is not a failure of the moment: what it found in
// a book's files and what it did about it. Each notice says, in the writer's terms, which
// files were concerned and what became of them, so that the page can tell "nothing was
// lost" from "this file was set aside, and here is where its text is".

import type { OutsideChange } from './housekeeping';
import { TRASH_FOLDER } from './layout';

export type StoreNoticeKind =
  /** A save was cut off; the book's records were checked when it opened again. */
  | 'interrupted-save'
  /** Damaged records were moved to the trash and the book went on without them or from an earlier copy. */
  | 'set-aside'
  /** Sheets an earlier version had set aside for no good reason came back into the book. */
  | 'sheets-returned'
  /** Markdown files edited outside and here at once were kept beside each other. */
  | 'outside-conflicts'
  /** A record names another place for the book than the library does. */
  | 'record-disagrees'
  /** Files another computer changed (through a file-sync program) while this one changed them too: both kept. */
  | 'other-computer'
  /** The library list lacked books that are in the folder, or another computer's copy of it was joined in. */
  | 'library-joined';

/** One file and what was done with it. */
export interface NoticeStep {
  path: string;
  /** What was wrong with it, when something was. */
  problem?: string;
  /** What was done, in the writer's terms. */
  done: string;
}

export class StoreNotice extends Error {
  override readonly name = 'StoreNotice';

  constructor(
    readonly kind: StoreNoticeKind,
    /** The book folder concerned. */
    readonly folder: string,
    message: string,
    readonly steps: readonly NoticeStep[] = [],
  ) {
    super(message);
  }
}

export function isStoreNotice(value: unknown): value is StoreNotice {
  return value instanceof StoreNotice || (value instanceof Error && value.name === 'StoreNotice');
}

function plural(count: number, one: string, many: string): string {
  return `${count} ${count === 1 ? one : many}`;
}

/** The notice of a save found cut off when the book opened; `steps` are the files restored or set aside on the way. */
export function interruptedSaveNotice(folder: string, steps: readonly NoticeStep[]): StoreNotice {
  const message =
    steps.length === 0
      ? `The last save of \u201c${folder}\u201d was interrupted. Every record was checked and is whole: nothing was lost.`
      : `The last save of \u201c${folder}\u201d was interrupted. ${plural(steps.length, 'file was', 'files were')} repaired; nothing else was touched.`;
  return new StoreNotice('interrupted-save', folder, message, steps);
}

export function setAsideNotice(folder: string, steps: readonly NoticeStep[]): StoreNotice {
  return new StoreNotice('set-aside', folder, `${plural(steps.length, 'damaged file of', 'damaged files of')} \u201c${folder}\u201d ${steps.length === 1 ? 'was' : 'were'} set aside.`, steps);
}

export function sheetsReturnedNotice(folder: string, steps: readonly NoticeStep[]): StoreNotice {
  return new StoreNotice(
    'sheets-returned',
    folder,
    `${plural(steps.length, 'sheet', 'sheets')} of \u201c${folder}\u201d that an earlier version had put in the trash ${steps.length === 1 ? 'is' : 'are'} back in the book.`,
    steps,
  );
}

export function outsideConflictsNotice(folder: string, count: number): StoreNotice {
  return new StoreNotice(
    'outside-conflicts',
    folder,
    `${plural(count, 'Markdown file of', 'Markdown files of')} \u201c${folder}\u201d ${count === 1 ? 'was' : 'were'} changed outside while the same sheet changed here. Both texts are kept: the outside one in .clattern/conflicts/.`,
  );
}

const OUTSIDE_DONE: Readonly<Record<OutsideChange['outcome'], string>> = {
  'kept-theirs': 'the other computer\u2019s version is kept; nothing had changed here',
  joined: 'what both computers added is kept',
  'kept-both': `this computer\u2019s version is kept; the other one is in the book\u2019s ${TRASH_FOLDER} folder`,
  'sheet-both': 'this computer\u2019s text is on the sheet; the other one is under Earlier versions\u2026 of that sheet',
};

/** Records another computer changed while this one changed them too, and what was kept of each. */
export function otherComputerNotice(folder: string, changes: readonly OutsideChange[]): StoreNotice | null {
  const told = changes.filter((change) => change.outcome !== 'kept-theirs');
  if (told.length === 0) return null;
  const sheets = told.filter((change) => change.outcome === 'sheet-both').length;
  const message =
    sheets > 0
      ? `${plural(sheets, 'sheet', 'sheets')} of \u201c${folder}\u201d ${sheets === 1 ? 'was' : 'were'} changed on another computer while you wrote here. Both versions are kept: yours on the sheet, the other one under Earlier versions\u2026 of the sheet, where you can keep it as a sheet of its own.`
      : `\u201c${folder}\u201d was changed on another computer while you worked on it here. Nothing was lost: both computers\u2019 changes are kept.`;
  return new StoreNotice('other-computer', folder, message, told.map((change) => ({ path: change.path, done: OUTSIDE_DONE[change.outcome] })));
}
