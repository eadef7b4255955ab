import { deskSheetIds, type Desk, type DeskItem } from './records';

/** The target paper becomes a stack of its sheets followed by the dragged paper's; the dragged paper leaves the desk. */
export function mergePaper(items: readonly DeskItem[], targetId: string, draggedId: string): DeskItem[] {
  if (targetId === draggedId) return [...items];
  const target = items.find((item) => item.id === targetId);
  const dragged = items.find((item) => item.id === draggedId);
  if (!target || !dragged || target.kind !== 'paper' || dragged.kind !== 'paper') return [...items];
  const sheetIds = [...deskSheetIds(target), ...deskSheetIds(dragged)];
  if (sheetIds.length < 2) return [...items];
  const stacked: DeskItem = {
    id: target.id,
    kind: target.kind,
    x: target.x,
    y: target.y,
    rotation: target.rotation,
    color: target.color,
    text: target.text,
    tags: [...target.tags],
    nearSceneId: target.nearSceneId,
    sheetId: sheetIds[0],
    sheetIds,
    createdAt: target.createdAt,
  };
  return items.filter((item) => item.id !== draggedId).map((item) => (item.id === targetId ? stacked : item));
}

/** Threads end on items; a thread whose item has left the desk goes with it. */
export function pruneLinks(desk: Desk): Desk {
  const present = new Set(desk.items.map((item) => item.id));
  const links = desk.links.filter((link) => present.has(link.fromId) && present.has(link.toId));
  return links.length === desk.links.length ? desk : { items: desk.items, links };
}

/** mergePaper on a whole desk, so that threads of the paper that went into the stack do not dangle. */
export function mergePaperOnDesk(desk: Desk, targetId: string, draggedId: string): Desk {
  const items = mergePaper(desk.items, targetId, draggedId);
  if (items.length === desk.items.length) return desk;
  return pruneLinks({ items, links: desk.links });
}

export function removeDeskItems(desk: Desk, itemIds: readonly string[]): Desk {
  const removed = new Set(itemIds);
  return pruneLinks({ items: desk.items.filter((item) => !removed.has(item.id)), links: desk.links });
}

/** The desk with one more item on it. */
export function addDeskItem(desk: Desk, item: DeskItem): Desk {
  return { ...desk, items: [...desk.items, item] };
}

/** The desk with one item changed; the rest of the item, keys this program does not know included, stays as it was. */
export function changeDeskItem(desk: Desk, itemId: string, change: Partial<DeskItem>): Desk {
  return { ...desk, items: desk.items.map((item) => (item.id === itemId ? { ...item, ...change } : item)) };
}
