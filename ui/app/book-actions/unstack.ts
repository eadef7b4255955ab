import { deskSheetIds, newPaper, placeNextTo, pruneLinks, type DeskItem } from '../../model';
import { loadSheetOrSkip, unchanged, type BookActionContext, type BookActionOutcome } from './context';

function sameIds(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((id, i) => id === b[i]);
}

/**
 * The sheets of a stack become loose sheets again. They stay where they are filed; a
 * desk paper that was exactly this stack is dealt out as one paper per sheet, the first
 * where the stack lay and each next one beside the one before.
 */
export async function unstackSheets(ctx: BookActionContext, stackId: string, sheetIds: readonly string[]): Promise<BookActionOutcome> {
  if (!stackId || sheetIds.length === 0) return unchanged();
  const { store, book, lookup } = ctx;
  const folder = book.book.folderName;
  const outcome = unchanged();

  for (const id of sheetIds) {
    const sheet = await loadSheetOrSkip(ctx, id);
    if (!sheet) outcome.skippedSheetIds.push(id);
    else if (sheet.stackId === stackId) {
      await store.saveSheet(folder, { ...sheet, stackId: null });
      outcome.savedSheetIds.push(id);
    }
    lookup.set(id, null);
  }

  const stack = book.desk.items.find((item) => item.kind === 'paper' && sameIds(deskSheetIds(item), sheetIds));
  if (stack) {
    const at = book.desk.items.indexOf(stack);
    const items = book.desk.items.filter((item) => item !== stack);
    const dealt: DeskItem[] = [];
    for (const id of sheetIds) {
      const previous = dealt[dealt.length - 1];
      const place = previous ? placeNextTo([...items, ...dealt], previous, 'paper') : { x: stack.x, y: stack.y };
      dealt.push(newPaper(place.x, place.y, id));
    }
    items.splice(at, 0, ...dealt);
    book.desk = pruneLinks({ items, links: book.desk.links });
    outcome.deskChanged = true;
  }

  outcome.changed = outcome.savedSheetIds.length > 0 || outcome.deskChanged;
  if (!outcome.changed) return outcome;
  store.markDirty();
  if (outcome.deskChanged) await store.saveDesk(folder, book.desk, false);
  return outcome;
}
