import {
  deskItemFromNote,
  isSheetOrdered,
  newId,
  withRotation,
  type CutEntry,
  type DeskItem,
  type OpenBook,
  type SheetOrder,
  type SheetRecord,
} from '../../model';
import { textOfSheet, type LibraryStore } from '../../storage';

export interface CutRestoreContext {
  store: Pick<LibraryStore, 'loadSheet' | 'saveSheet' | 'saveDesk' | 'saveOrder' | 'removeCut' | 'loadCut'>;
  /** The open book; its desk and order are changed in place, as the controller holds them. */
  book: OpenBook;
  /** The open book's removed items as last loaded. */
  cutList: readonly CutEntry[];
}

export interface CutRestoreOutcome {
  /** The removed items after the restore, read again from disk. */
  cutList: CutEntry[];
  /** Sheets back in the book, in the order their entries were given. */
  restoredSheetIds: string[];
  /** The stack the restored sheets form (several sheets), or null. */
  restoredStackId: string | null;
  deskChanged: boolean;
  orderChanged: boolean;
}

/**
 * The sheets a removed sheet brings back. Its record in the book is the newer one when
 * it is there: it was written after the removal, which copied it. So the removed copy
 * never goes over it; it comes back as a sheet of its own when its text is not the
 * record's (and is not blank). A record filed in the book meanwhile stays where it is.
 */
async function sheetsToRestore(store: CutRestoreContext['store'], folder: string, order: SheetOrder, removed: SheetRecord): Promise<SheetRecord[]> {
  const current = await store.loadSheet(folder, removed.id);
  if (!current) return [removed];
  const back = isSheetOrdered(order, current.id) ? [] : [current];
  const text = textOfSheet(removed);
  if (text.trim() === '' || text === textOfSheet(current)) return back;
  return [...back, { ...removed, id: newId(), variantOf: removed.id }];
}

/**
 * Restores removed items. A card goes back on the desk (unless it is there already), a
 * note of an older book comes back as a card on the desk, and sheets return to the end
 * of Unsorted in their order, as one stack when there are several; a sheet filed in the
 * book meanwhile stays where it is (see `sheetsToRestore`). A removed item's record is
 * taken out of the removed items only once what it restores is saved, so a failure
 * halfway leaves it where it was rather than losing it.
 */
export async function restoreCuts(context: CutRestoreContext, entryIds: readonly string[]): Promise<CutRestoreOutcome | null> {
  if (entryIds.length === 0) return null;
  const { store, book } = context;
  const folder = book.book.folderName;
  const byId = new Map(context.cutList.map((entry) => [entry.id, entry]));
  const taken = new Set<string>();
  const deskEntries: string[] = [];
  const sheetEntries: { entryId: string; sheet: SheetRecord }[] = [];
  const items: DeskItem[] = [...book.desk.items];
  let deskChanged = false;

  for (const id of entryIds) {
    const entry = byId.get(id);
    if (!entry || taken.has(id) || !entry.payload || typeof entry.payload !== 'object') continue;
    taken.add(id);
    if (entry.kind === 'sticker') {
      if (!items.some((item) => item.id === entry.payload.id)) {
        items.push(withRotation(structuredClone(entry.payload)));
        deskChanged = true;
      }
      deskEntries.push(id);
    } else if (entry.kind === 'note') {
      items.push(deskItemFromNote(entry.payload, items));
      deskChanged = true;
      deskEntries.push(id);
    } else if (entry.kind === 'sheet' && typeof entry.payload.id === 'string') {
      sheetEntries.push({ entryId: id, sheet: entry.payload });
    }
  }

  if (deskChanged) {
    book.desk = { ...book.desk, items };
    await store.saveDesk(folder, book.desk);
  }
  for (const id of deskEntries) await store.removeCut(folder, id);

  const restoredSheetIds: string[] = [];
  let orderChanged = false;
  const restored: SheetRecord[] = [];
  for (const { sheet } of sheetEntries) restored.push(...(await sheetsToRestore(store, folder, book.order, sheet)));
  const restoredStackId = restored.length >= 2 ? newId() : null;
  if (sheetEntries.length > 0) {
    const stackId = restoredStackId;
    for (const sheet of restored) {
      await store.saveSheet(folder, { ...sheet, stackId });
      restoredSheetIds.push(sheet.id);
    }
    for (const sheetId of restoredSheetIds) {
      if (isSheetOrdered(book.order, sheetId)) continue;
      book.order = { ...book.order, unsorted: [...book.order.unsorted, sheetId] };
      orderChanged = true;
    }
    if (orderChanged) await store.saveOrder(folder, book.order);
    for (const { entryId } of sheetEntries) await store.removeCut(folder, entryId);
  }

  return { cutList: await store.loadCut(folder), restoredSheetIds, restoredStackId, deskChanged, orderChanged };
}
