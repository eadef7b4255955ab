import {
  deskSheetIds,
  isSheetOrdered,
  newPaper,
  newSheetCutEntry,
  pruneLinks,
  removeSheetFromOrder,
  uniqueIds,
  type CutEntry,
  type CutOrigin,
  type DeskItem,
  type SheetCutEntry,
  type SheetOrder,
} from '../../model';
import { loadSheetOrSkip, unchanged, type BookActionContext, type BookActionOutcome } from './context';

export interface CutOutcome extends BookActionOutcome {
  /** The entries saved, one per sheet removed. */
  cutEntries: SheetCutEntry[];
  /** The book's removed items read back after the cut, newest first; null when nothing was done. */
  cutList: CutEntry[] | null;
}

/**
 * What is left on the desk of a paper that held a removed sheet. The paper goes, with
 * its threads; but its other sheets that are filed nowhere else would be reachable from
 * nowhere, so they stay on the desk where the paper lay, as a paper of their own.
 */
function remainderOf(item: DeskItem, removed: ReadonlySet<string>, order: SheetOrder): DeskItem | null {
  const kept = deskSheetIds(item).filter((id) => !removed.has(id) && !isSheetOrdered(order, id));
  if (kept.length === 0) return null;
  const paper = newPaper(item.x, item.y, kept[0]!);
  return kept.length > 1 ? { ...paper, sheetIds: kept } : paper;
}

/**
 * Moves sheets to Cut: each becomes a removed-item entry, leaves the order and the
 * lookup, and every desk paper holding any of them is taken off the desk. A sheet whose
 * record cannot be loaded stays filed, but its paper still leaves the desk.
 */
export async function cutSheets(ctx: BookActionContext, sheetIds: readonly string[], origin: CutOrigin, now: number = Date.now()): Promise<CutOutcome> {
  const outcome: CutOutcome = { ...unchanged(), cutEntries: [], cutList: null };
  const ids = uniqueIds(sheetIds);
  if (ids.length === 0) return outcome;
  const { store, book, lookup } = ctx;
  const folder = book.book.folderName;
  outcome.changed = true;

  let order: SheetOrder = book.order;
  for (const [position, id] of ids.entries()) {
    const sheet = await loadSheetOrSkip(ctx, id);
    if (!sheet) {
      outcome.skippedSheetIds.push(id);
      continue;
    }
    const entry = newSheetCutEntry(sheet, origin, now, position);
    // The entry is on disk before the sheet leaves the order: a failure in between leaves it in both places, never in neither.
    await store.saveCut(folder, entry);
    outcome.cutEntries.push(entry);
    outcome.orderChanged ||= isSheetOrdered(order, id);
    order = removeSheetFromOrder(order, id);
    lookup.delete(id);
  }
  book.order = order;

  const removed = new Set(ids);
  const items: DeskItem[] = [];
  for (const item of book.desk.items) {
    const holds = item.kind === 'paper' && deskSheetIds(item).some((id) => removed.has(id));
    if (!holds) items.push(item);
    else {
      outcome.deskChanged = true;
      const rest = remainderOf(item, removed, order);
      if (rest) items.push(rest);
    }
  }
  if (outcome.deskChanged) book.desk = pruneLinks({ items, links: book.desk.links });

  store.markDirty();
  await store.saveOrder(folder, book.order, false);
  await store.saveDesk(folder, book.desk, false);
  outcome.cutList = await store.loadCut(folder);
  return outcome;
}
