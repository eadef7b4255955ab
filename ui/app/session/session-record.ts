// The record of one typewriter session and the pure rules around it: where the sheet in
// the machine came from, which stack its sheets form, and where an ejected sheet, or one
// left in the machine, is filed.
import {
  deskSheetIds,
  isSheetOrdered,
  sceneLabel,
  sheetsAfter,
  sheetsBefore,
  stackRunInLists,
  type CutEntry,
  type Desk,
  type DeskItem,
  type LastPlace,
  type PlaceMode,
  type SheetRecord,
  type SheetOrder,
  type StackLookup,
  type StructureNode,
} from '../../model';

export interface TypewriterSession {
  bookId: string;
  mode: PlaceMode;
  sceneId: string | null;
  liveSheetId: string;
  deskItemId: string | null;
  fromDesk: boolean;
  fromChapter: boolean;
  sessionStackId: string | null;
  /** Sheets of the stack before the one in the machine: those above it when taken, then every sheet ejected since. */
  sessionStackSheetIds: string[];
  /** Sheets of the stack after the one in the machine, still to be fed. */
  upcomingStackSheetIds: string[];
  /** Where the session's sheets belong: the desk paper, the chapter, or Unsorted. */
  home: SessionHome;
  /** The session's sheet filed last: the next one goes right after it, so that the session's stack stays together. */
  lastFiledId: string | null;
  /** The words on the sheets this session has ejected, for the counter of the words this session. */
  wordsEjected: number;
}

/**
 * Where a session's sheets are filed. A sheet taken from a list stays in it while it is
 * in the machine, and its list is the session's home; a fresh sheet belongs to the
 * chapter the writer types for (the crumbs name it), or else to Unsorted.
 */
export type SessionHome = { kind: 'desk' } | { kind: 'chapter'; chapterId: string } | { kind: 'unsorted' };

export interface EntryOptions {
  deskItemId?: string | null;
  fromDesk?: boolean;
  fromChapter?: boolean;
}

export const ENTRY_MESSAGES = {
  desk: 'Eject \u2014 sheets from one session stack on the desk. Right-click the stack to unstack.',
  chapter: 'Eject \u2014 the sheet stays in this chapter. Set aside \u2014 back to Structure.',
  other: 'Eject \u2014 the sheet goes to Unsorted. Set aside \u2014 the same.',
} as const;

export function entryMessage(home: SessionHome): string {
  if (home.kind === 'desk') return ENTRY_MESSAGES.desk;
  if (home.kind === 'chapter') return ENTRY_MESSAGES.chapter;
  return ENTRY_MESSAGES.other;
}

/** The list of the order that holds the sheet: a chapter's id, 'unsorted', or null when it is filed nowhere. */
function listHolding(order: SheetOrder, sheetId: string): string | null {
  if (order.unsorted.includes(sheetId)) return 'unsorted';
  return Object.entries(order.byScene).find(([, ids]) => ids.includes(sheetId))?.[0] ?? null;
}

/** The home of a session entered on the sheet, typing for the scene (see `SessionHome`). */
export function sessionHome(order: SheetOrder, structure: readonly StructureNode[], options: EntryOptions, sheetId: string, sceneId: string | null): SessionHome {
  if (options.fromDesk) return { kind: 'desk' };
  const held = listHolding(order, sheetId);
  if (held === 'unsorted') return { kind: 'unsorted' };
  if (held !== null) return { kind: 'chapter', chapterId: held };
  // a session that goes on with a stack filed in a chapter files its sheets there too
  if (options.fromChapter && sceneId && order.byScene[sceneId]) return { kind: 'chapter', chapterId: sceneId };
  if (sceneId && structure.some((node) => node.id === sceneId && node.kind === 'scene')) return { kind: 'chapter', chapterId: sceneId };
  return { kind: 'unsorted' };
}

/** Whether the sheet lies in Cut: it is in one place at a time, and is not taken up elsewhere while it is there. */
export function isRemovedSheet(cutList: readonly CutEntry[], sheetId: string): boolean {
  return cutList.some((entry) => entry.kind === 'sheet' && entry.payload?.id === sheetId);
}

/**
 * Where the carriage stands when a sheet goes in: where it was on that sheet when the
 * machine kept it, or where the book was left when this is the book's last sheet (or the
 * book has none yet). Any other sheet goes in as a freshly fed one, at the top and the
 * left margin; one with text on it, on the line under its last typed line, so that no
 * key lands on what is typed.
 */
export function carriageOnEntry(
  sheet: SheetRecord,
  place: Pick<LastPlace, 'sheetId' | 'row' | 'col'>,
  machine: { leftMargin: number; lineSpacing: number },
): { row: number; col: number } {
  if (sheet.machine) return { row: sheet.machine.row, col: sheet.machine.col };
  if (place.sheetId === null || place.sheetId === sheet.id) return { row: place.row, col: place.col };
  let lastRow = -1;
  for (const cell of sheet.sheet.cells) {
    if (cell.strikes.some((strike) => strike.color !== 'correction' && strike.char.trim() !== '')) lastRow = Math.max(lastRow, cell.row);
  }
  const row = lastRow < 0 ? 0 : Math.min(sheet.sheet.rows, lastRow + machine.lineSpacing);
  return { row, col: machine.leftMargin };
}

/** "· " and the chapter's label, or "· Probe" for a loose sheet. */
export function sessionCrumbs(structure: readonly StructureNode[], sceneId: string | null): string {
  const label = sceneId ? sceneLabel(structure, sceneId) : '';
  return `\u00b7 ${sceneId ? label : 'Probe'}`;
}

function paperItem(desk: Desk, itemId: string | null): DeskItem | null {
  if (!itemId) return null;
  return desk.items.find((item) => item.id === itemId && item.kind === 'paper') ?? null;
}

export interface StackPlace {
  stackId: string | null;
  before: string[];
  after: string[];
}

/**
 * Where a stored sheet stands in its stack when it is put into the machine: the lists of
 * the book (Unsorted, then each chapter in key order, then the desk paper it was taken
 * from) are searched for the run of its stack around it.
 */
export function stackPlaceOf(
  order: SheetOrder,
  desk: Desk,
  deskItemId: string | null,
  sheetId: string,
  sheetStackId: string | null,
  lookup: StackLookup,
): StackPlace {
  if (!sheetStackId) return { stackId: null, before: [], after: [] };
  const lists: string[][] = [order.unsorted, ...Object.values(order.byScene)];
  const paper = paperItem(desk, deskItemId);
  if (paper) lists.push(deskSheetIds(paper));
  // the sheet itself may be missing from the lookup when it was never filed
  const stackOf: StackLookup = (id) => (id === sheetId ? sheetStackId : lookup(id));
  const run = stackRunInLists(lists, sheetId, stackOf);
  return { stackId: sheetStackId, before: sheetsBefore(run, sheetId), after: sheetsAfter(run, sheetId) };
}

/** Where the earlier sheets of a session's stack lie, found again when the session goes on after a restart. */
export interface ContinuedStack extends StackPlace {
  /** The chapter whose list holds them, when it is a chapter's. */
  chapterId: string | null;
  /** The desk paper that shows them, when it is a paper's. */
  deskItemId: string | null;
}

/**
 * A sheet in progress that belongs to a stack goes back into the machine after a restart
 * (or once the program was closed): its session's earlier sheets are filed as the run of
 * that stack in Unsorted, a chapter or on a desk paper, and the session goes on with
 * that stack, so that the sheets ejected from now on join it.
 */
export function continuedStackOf(order: SheetOrder, desk: Desk, stackId: string, lookup: StackLookup): ContinuedStack {
  for (const list of filedLists(order, desk)) {
    const run = list.ids.filter((id) => lookup(id) === stackId);
    if (run.length > 0) return { stackId, before: run, after: [], chapterId: list.chapterId, deskItemId: list.deskItemId };
  }
  return { stackId, before: [], after: [], chapterId: null, deskItemId: null };
}

/**
 * The same for a session that had ejected one sheet, not yet stacked, when the program
 * ended: it goes on with that sheet as its first, wherever the sheet was filed. Null when
 * the sheet is filed nowhere any more (moved to Cut, say): the session then starts anew.
 */
export function continuedSessionOf(order: SheetOrder, desk: Desk, ejectedId: string): ContinuedStack | null {
  const list = filedLists(order, desk).find((each) => each.ids.includes(ejectedId));
  return list ? { stackId: null, before: [ejectedId], after: [], chapterId: list.chapterId, deskItemId: list.deskItemId } : null;
}

/** Every list a sheet is filed in: Unsorted, each chapter's, each desk paper's. */
function filedLists(order: SheetOrder, desk: Desk): { ids: readonly string[]; chapterId: string | null; deskItemId: string | null }[] {
  return [
    { ids: order.unsorted, chapterId: null, deskItemId: null },
    ...Object.entries(order.byScene).map(([chapterId, ids]) => ({ ids, chapterId, deskItemId: null })),
    ...desk.items.filter((item) => item.kind === 'paper').map((item) => ({ ids: deskSheetIds(item), chapterId: null, deskItemId: item.id })),
  ];
}

/** The scene an ejected sheet is typed for: the session's, as its crumbs showed. */
export function ejectedSceneId(session: TypewriterSession): string | null {
  return session.sceneId;
}

/**
 * The desk paper a desk session works on shows the session's ejected sheets, followed by
 * the stack's sheets not yet fed, so that leaving midway leaves none of them filed nowhere.
 */
function paperSheets(session: TypewriterSession, ejectedId: string): string[] {
  const ejected = session.sessionStackId && session.sessionStackSheetIds.length >= 2 ? session.sessionStackSheetIds : [ejectedId];
  return [...ejected, ...session.upcomingStackSheetIds.filter((id) => !ejected.includes(id))];
}

function withPaperSheets(item: DeskItem, ids: string[]): DeskItem {
  const next: DeskItem = { ...item, sheetId: ids[0] ?? null };
  if (ids.length > 1) next.sheetIds = ids;
  else delete next.sheetIds;
  return next;
}

export interface Filed {
  order: SheetOrder;
  desk: Desk;
  orderChanged: boolean;
  deskChanged: boolean;
}

function appendUnlessThere(list: readonly string[] | undefined, id: string): string[] {
  const current = list ? [...list] : [];
  if (!current.includes(id)) current.push(id);
  return current;
}

function copyOrder(order: SheetOrder): SheetOrder {
  return { byScene: Object.fromEntries(Object.entries(order.byScene).map(([key, ids]) => [key, [...ids]])), unsorted: [...order.unsorted] };
}

/**
 * Files a sheet of the session into the order, unless it is filed already (a sheet
 * stays where the writer put it): right after the session's sheet filed last, or at the
 * end of the session's chapter or of Unsorted.
 */
export function placeInOrder(order: SheetOrder, session: TypewriterSession, sheetId: string): Filed {
  if (isSheetOrdered(order, sheetId)) return { order, desk: { items: [], links: [] }, orderChanged: false, deskChanged: false };
  const next = copyOrder(order);
  const after = session.lastFiledId ? listHolding(next, session.lastFiledId) : null;
  if (after !== null) {
    const list = after === 'unsorted' ? next.unsorted : next.byScene[after]!;
    list.splice(list.indexOf(session.lastFiledId!) + 1, 0, sheetId);
  } else if (session.home.kind === 'chapter') {
    next.byScene[session.home.chapterId] = appendUnlessThere(next.byScene[session.home.chapterId], sheetId);
  } else {
    next.unsorted = appendUnlessThere(next.unsorted, sheetId);
  }
  return { order: next, desk: { items: [], links: [] }, orderChanged: true, deskChanged: false };
}

/**
 * Files a sheet just ejected (already appended to the session's stack list): onto the
 * desk paper it came from, or into the order (`placeInOrder`).
 */
export function fileEjectedSheet(order: SheetOrder, desk: Desk, session: TypewriterSession, sheetId: string): Filed {
  if (session.home.kind === 'desk') {
    const paper = paperItem(desk, session.deskItemId);
    if (!paper) return { order, desk, orderChanged: false, deskChanged: false };
    const items = desk.items.map((item) => (item.id === paper.id ? withPaperSheets(item, paperSheets(session, sheetId)) : item));
    return { order, desk: { ...desk, items }, orderChanged: false, deskChanged: true };
  }
  return { ...placeInOrder(order, session, sheetId), desk };
}

/** Whether a desk paper lists the sheet. */
export function isOnDesk(desk: Desk, sheetId: string): boolean {
  return desk.items.some((item) => deskSheetIds(item).includes(sheetId));
}

/**
 * When a session ends (another sheet goes in, the book is closed) the sheet left in the
 * machine with text on it goes back where it came from, unless it is filed already: a
 * desk sheet onto its paper, any other into the order as an ejected one would go.
 * A blank sheet is not filed; its record stays and the book's last place still names it.
 */
export function fileBackLiveSheet(order: SheetOrder, desk: Desk, session: TypewriterSession, hasText: boolean): Filed {
  const id = session.liveSheetId;
  const unchanged = { order, desk, orderChanged: false, deskChanged: false };
  if (!hasText || isSheetOrdered(order, id) || isOnDesk(desk, id)) return unchanged;
  if (session.home.kind === 'desk') {
    const paper = paperItem(desk, session.deskItemId);
    if (paper) {
      const items = desk.items.map((item) => (item.id === paper.id ? withPaperSheets(item, [...deskSheetIds(item), id]) : item));
      return { order, desk: { ...desk, items }, orderChanged: false, deskChanged: true };
    }
  }
  return { ...placeInOrder(order, session, id), desk };
}
