import { type SheetOrder, type SheetRecord } from '../model';
import { emptyOrder, readBookRecord, readCutEntries, writeRecord } from './book-files';
import { dataPath, RecordFiles } from './layout';
import { sheetOrderShape } from './record-shapes';
import { readSheet, saveSheet, type SheetFiles } from './sheet-files';

/** The order rebuilt from the sheets themselves: each filed under its chapter, oldest first; the removed ones left out. */
async function rebuiltOrder(files: SheetFiles, folder: string): Promise<SheetOrder> {
  const removed = new Set((await readCutEntries(files, folder)).map((entry) => entry.payload.id));
  const sheetsFolder = dataPath(folder, RecordFiles.sheets);
  const names = (await files.fs.exists(sheetsFolder)) ? await files.fs.list(sheetsFolder) : [];
  const sheets: SheetRecord[] = [];
  for (const entry of names) {
    if (entry.is_dir || !entry.name.endsWith('.json')) continue;
    const sheet = await readSheet(files, folder, entry.name.slice(0, -'.json'.length)).catch(() => null);
    if (sheet && !removed.has(sheet.id)) sheets.push(sheet);
  }
  sheets.sort((a, b) => a.createdAt - b.createdAt);
  const order = emptyOrder();
  for (const sheet of sheets) {
    if (sheet.sceneId) (order.byScene[sheet.sceneId] ??= []).push(sheet.id);
    else order.unsorted.push(sheet.id);
  }
  return order;
}

/**
 * The order of the book's sheets. A damaged order is rebuilt from the sheets and
 * written at once (the damaged file set aside first), so that the sheets stay in the book.
 */
export function readOrder(files: SheetFiles, folder: string): Promise<SheetOrder> {
  return readBookRecord(files, folder, RecordFiles.order, sheetOrderShape, emptyOrder, {
    note: 'the order of the sheets was rebuilt from the sheets',
    value: async () => {
      const order = await rebuiltOrder(files, folder);
      await writeRecord(files.fs, dataPath(folder, RecordFiles.order), order);
      return order;
    },
  });
}

/** Files new sheets into the order: after a given sheet in its list, or at the end of a chapter or of Unsorted. */
export async function fileSheets(files: SheetFiles, folder: string, ids: readonly string[], place: { after: string } | { chapterId: string | null }): Promise<void> {
  const order = await readOrder(files, folder);
  if ('after' in place) {
    const holder = [order.unsorted, ...Object.values(order.byScene)].find((list) => list.includes(place.after));
    if (holder) holder.splice(holder.indexOf(place.after) + 1, 0, ...ids);
    else order.unsorted.push(...ids);
  } else if (place.chapterId) {
    order.byScene[place.chapterId] = [...(order.byScene[place.chapterId] ?? []), ...ids];
  } else {
    order.unsorted.push(...ids);
  }
  await writeRecord(files.fs, dataPath(folder, RecordFiles.order), order);
}

/** Sheets that did not fit on an edited sheet go right after it, in its list. */
export async function fileAfter(files: SheetFiles, folder: string, edited: SheetRecord, overflow: readonly SheetRecord[]): Promise<void> {
  for (const sheet of overflow) await saveSheet(files, folder, sheet);
  await fileSheets(files, folder, overflow.map((sheet) => sheet.id), { after: edited.id });
}
