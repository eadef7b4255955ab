import type { SheetOrder } from './records';
import { expandToStacks, placeGlued, uniqueIds, type StackLookup } from './stacks';

function cloneOrder(order: SheetOrder): SheetOrder {
  const byScene: Record<string, string[]> = {};
  for (const [sceneId, ids] of Object.entries(order.byScene)) byScene[sceneId] = [...ids];
  return { byScene, unsorted: [...order.unsorted] };
}

/** A copy of the order in which none of the given ids is filed anywhere. */
function withoutIds(order: SheetOrder, ids: readonly string[]): SheetOrder {
  const removed = new Set(ids);
  const keep = (list: readonly string[]): string[] => list.filter((id) => !removed.has(id));
  const byScene: Record<string, string[]> = {};
  for (const [sceneId, list] of Object.entries(order.byScene)) byScene[sceneId] = keep(list);
  return { byScene, unsorted: keep(order.unsorted) };
}

export function countOrderedSheets(order: SheetOrder): number {
  let count = order.unsorted.length;
  for (const list of Object.values(order.byScene)) count += list.length;
  return count;
}

export function isSheetOrdered(order: SheetOrder, sheetId: string): boolean {
  return order.unsorted.includes(sheetId) || Object.values(order.byScene).some((list) => list.includes(sheetId));
}

/** The order with the sheet in no list. */
export function removeSheetFromOrder(order: SheetOrder, sheetId: string): SheetOrder {
  return withoutIds(order, [sheetId]);
}

export function moveSheetsToChapter(
  order: SheetOrder,
  sheetIds: readonly string[],
  chapterId: string,
  beforeId: string | null,
): SheetOrder {
  const moving = uniqueIds(sheetIds);
  const next = withoutIds(order, moving);
  const list = next.byScene[chapterId] ?? [];
  const at = beforeId === null ? -1 : list.indexOf(beforeId);
  next.byScene[chapterId] = at < 0 ? [...list, ...moving] : [...list.slice(0, at), ...moving, ...list.slice(at)];
  return next;
}

/**
 * Files sheets at the end of a chapter. When some of them lie in Unsorted, only
 * those move, each with its whole stack, in Unsorted's order.
 */
export function assignSheetsToChapter(
  order: SheetOrder,
  sheetIds: readonly string[],
  chapterId: string,
  stackOf?: StackLookup,
): SheetOrder {
  let chosen = uniqueIds(sheetIds);
  if (stackOf) {
    const fromUnsorted = expandToStacks(order.unsorted, sheetIds, stackOf);
    if (fromUnsorted.length > 0) chosen = fromUnsorted;
  }
  if (chosen.length === 0) return cloneOrder(order);
  const next = withoutIds(order, chosen);
  next.byScene[chapterId] = [...(next.byScene[chapterId] ?? []), ...chosen];
  return next;
}

/** The order after the dragged sheets were dropped onto the target sheets to form one stack. */
export function glueInOrder(
  order: SheetOrder,
  targetIds: readonly string[],
  draggedIds: readonly string[],
): SheetOrder {
  const next = withoutIds(order, [...targetIds, ...draggedIds]);
  const holdsTarget = (list: readonly string[]): boolean => targetIds.some((id) => list.includes(id));
  const chapter = Object.entries(order.byScene).find(([, list]) => holdsTarget(list));
  if (chapter) {
    next.byScene[chapter[0]] = placeGlued(chapter[1], targetIds, draggedIds);
  } else if (holdsTarget(order.unsorted)) {
    next.unsorted = placeGlued(order.unsorted, targetIds, draggedIds);
  } else {
    next.unsorted = [...next.unsorted, ...uniqueIds([...targetIds, ...draggedIds])];
  }
  return next;
}
