import { chooseStackId, deskSheetIds, glueInOrder, mergePaperOnDesk, uniqueIds, type DeskItem } from '../../model';
import { loadSheetOrSkip, stackIdOf, unchanged, type BookActionContext, type BookActionOutcome } from './context';

function firstPaperHolding(items: readonly DeskItem[], ids: readonly string[], except: DeskItem | null = null): DeskItem | null {
  return items.find((item) => item !== except && item.kind === 'paper' && deskSheetIds(item).some((id) => ids.includes(id))) ?? null;
}

/**
 * The dragged sheets were dropped onto the target sheets: all of them become one stack,
 * the dragged ones filed right after the targets, and on the desk the dragged paper is
 * laid onto the target paper.
 */
export async function glueSheets(ctx: BookActionContext, draggedIds: readonly string[], targetIds: readonly string[]): Promise<BookActionOutcome> {
  if (draggedIds.length === 0 || targetIds.length === 0) return unchanged();
  // Onto itself, or onto a stack that already holds it: nothing to glue.
  if (draggedIds.some((id) => targetIds.includes(id))) return unchanged();
  const { store, book, lookup } = ctx;
  const folder = book.book.folderName;
  const outcome = unchanged();
  outcome.changed = true;

  const stackId = chooseStackId(targetIds, draggedIds, (id) => stackIdOf(lookup, id));
  for (const id of uniqueIds([...targetIds, ...draggedIds])) {
    const sheet = await loadSheetOrSkip(ctx, id);
    if (!sheet) {
      outcome.skippedSheetIds.push(id);
      continue;
    }
    if (sheet.stackId !== stackId) {
      await store.saveSheet(folder, { ...sheet, stackId });
      outcome.savedSheetIds.push(id);
    }
    lookup.set(id, stackId);
  }

  book.order = glueInOrder(book.order, targetIds, draggedIds);
  outcome.orderChanged = true;
  const target = firstPaperHolding(book.desk.items, targetIds);
  const dragged = target ? firstPaperHolding(book.desk.items, draggedIds, target) : null;
  if (target && dragged) {
    const desk = mergePaperOnDesk(book.desk, target.id, dragged.id);
    outcome.deskChanged = desk !== book.desk;
    book.desk = desk;
  }
  // Marked first: should a write below fail, the automatic save writes the order and desk again.
  store.markDirty();
  await store.saveOrder(folder, book.order, false);
  if (outcome.deskChanged) await store.saveDesk(folder, book.desk, false);
  return outcome;
}
