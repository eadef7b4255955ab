import { deskSheetIds, fileBeside, isSheetOrdered, newPaper, placeNextTo, sheetFromVersion, type SheetRecord } from '../../model';
import { stackIdOf, type BookActionContext } from './context';

/**
 * Brings an earlier version of a sheet back as a new sheet beside it: after it (and its
 * stack) in the list that holds it, next to its paper when it lies only on the desk, or
 * at the end of Unsorted when it is filed nowhere. The sheet itself is not touched.
 * Returns the new sheet's id.
 */
export async function restoreVersion(ctx: BookActionContext, sheetId: string, version: SheetRecord): Promise<string> {
  const { store, book, lookup } = ctx;
  const folder = book.book.folderName;
  const original = await store.loadSheet(folder, sheetId);
  const sheet = sheetFromVersion(version, sheetId);
  sheet.sceneId = original?.sceneId ?? version.sceneId ?? null;
  await store.saveSheet(folder, sheet);
  lookup.set(sheet.id, null);
  const paper = book.desk.items.find((item) => deskSheetIds(item).includes(sheetId));
  const beside = fileBeside(book.order, sheetId, sheet.id, (id) => stackIdOf(lookup, id));
  if (beside) {
    book.order = beside;
    await store.saveOrder(folder, book.order, false);
  } else if (paper && !isSheetOrdered(book.order, sheetId)) {
    const at = placeNextTo(book.desk.items, paper, 'paper');
    book.desk = { ...book.desk, items: [...book.desk.items, newPaper(at.x, at.y, sheet.id)] };
    await store.saveDesk(folder, book.desk, false);
  } else {
    book.order = { ...book.order, unsorted: [...book.order.unsorted, sheet.id] };
    await store.saveOrder(folder, book.order, false);
  }
  store.markDirty();
  return sheet.id;
}
