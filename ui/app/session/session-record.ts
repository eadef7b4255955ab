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
  type Desk,
  type DeskItem,
  type PlaceMode,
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
  /**
   * Where the sheet stood in its chapter when it was taken from there: setting it aside
   * puts it back in that place, so it does not vanish from the chapter it was opened from.
   */
  chapterPlace?: { chapterId: string; beforeId: string | null } | null;
}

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

export function entryMessage(options: EntryOptions): string {
  if (options.fromDesk) return ENTRY_MESSAGES.desk;
  if (options.fromChapter) return ENTRY_MESSAGES.chapter;
  return ENTRY_MESSAGES.other;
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
  const lists: { ids: readonly string[]; chapterId: string | null; deskItemId: string | null }[] = [
    { ids: order.unsorted, chapterId: null, deskItemId: null },
    ...Object.entries(order.byScene).map(([chapterId, ids]) => ({ ids, chapterId, deskItemId: null })),
    ...desk.items.filter((item) => item.kind === 'paper').map((item) => ({ ids: deskSheetIds(item), chapterId: null, deskItemId: item.id })),
  ];
  for (const list of lists) {
    const run = list.ids.filter((id) => lookup(id) === stackId);
    if (run.length > 0) return { stackId, before: run, after: [], chapterId: list.chapterId, deskItemId: list.deskItemId };
  }
  return { stackId, before: [], after: [], chapterId: null, deskItemId: null };
}

/** The scene an ejected sheet is typed for: only sessions from the desk or a chapter keep one. */
export function ejectedSceneId(session: TypewriterSession): string | null {
  return session.fromDesk || session.fromChapter ? session.sceneId : null;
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
 * Files a sheet just ejected (already appended to the session's stack list): onto the
 * desk paper it came from, at the end of its chapter, or at the end of Unsorted.
 */
export function fileEjectedSheet(order: SheetOrder, desk: Desk, session: TypewriterSession, sheetId: string): Filed {
  const paper = session.mode === 'probe' && session.fromDesk ? paperItem(desk, session.deskItemId) : null;
  if (session.mode === 'probe' && session.fromDesk) {
    if (!paper) return { order, desk, orderChanged: false, deskChanged: false };
    const items = desk.items.map((item) => (item.id === paper.id ? withPaperSheets(item, paperSheets(session, sheetId)) : item));
    return { order, desk: { ...desk, items }, orderChanged: false, deskChanged: true };
  }
  const next = copyOrder(order);
  if (session.fromChapter && session.sceneId) next.byScene[session.sceneId] = appendUnlessThere(next.byScene[session.sceneId], sheetId);
  else next.unsorted = appendUnlessThere(next.unsorted, sheetId);
  return { order: next, desk, orderChanged: true, deskChanged: false };
}

/** Whether a desk paper lists the sheet. */
export function isOnDesk(desk: Desk, sheetId: string): boolean {
  return desk.items.some((item) => deskSheetIds(item).includes(sheetId));
}

/**
 * When a session ends (another sheet goes in, the book is closed) the sheet left in the
 * machine with text on it goes back where it came from, unless it is filed already: a
 * chapter's sheet to the chapter, a desk sheet onto its paper, any other to Unsorted.
 * A blank sheet is not filed; its record stays and the book's last place still names it.
 */
export function fileBackLiveSheet(order: SheetOrder, desk: Desk, session: TypewriterSession, hasText: boolean): Filed {
  const id = session.liveSheetId;
  const unchanged = { order, desk, orderChanged: false, deskChanged: false };
  if (!hasText || isSheetOrdered(order, id) || isOnDesk(desk, id)) return unchanged;
  if (session.fromDesk) {
    const paper = paperItem(desk, session.deskItemId);
    if (paper) {
      const items = desk.items.map((item) => (item.id === paper.id ? withPaperSheets(item, [...deskSheetIds(item), id]) : item));
      return { order, desk: { ...desk, items }, orderChanged: false, deskChanged: true };
    }
  }
  const next = copyOrder(order);
  if (session.fromChapter && session.sceneId) next.byScene[session.sceneId] = [...(next.byScene[session.sceneId] ?? []), id];
  else next.unsorted.push(id);
  return { order: next, desk, orderChanged: true, deskChanged: false };
}
