// The effects behind the bound, Unsorted, Cut, journal and title page views, on real
// files through the host's own command code.
import { describe, expect, it } from 'vitest';
import {
  newSheetCutEntry,
  newSheetRecord,
  newSticker,
  newStickerCutEntry,
  type CutEntry,
  type OpenBook,
  type SheetRecord,
} from '../../model';
import { LibraryStore, paginateText, textOfSheet } from '../../storage';
import { useTestWorkspace } from '../../storage/test-support/workspace';
import { cutGroups } from '../../books/cut';
import { cutSheets } from './cut';
import { restoreCuts } from './cut-restore';
import { addJournalEntry, deleteJournalEntry, updateJournalEntry } from './journal-edits';
import { addUnsortedSheet } from './unsorted-add';

function typed(text: string): SheetRecord {
  return { ...newSheetRecord(), sheet: paginateText(text)[0]!.toJSON() as unknown as SheetRecord['sheet'], completedAt: 5, ejectedAt: 5 };
}

describe('book view effects on a real workspace', () => {
  const ws = useTestWorkspace();
  const errors: unknown[] = [];

  async function openBook(): Promise<{ store: LibraryStore; book: OpenBook; folder: string }> {
    const store = await LibraryStore.openWith(ws.backend, (error) => errors.push(error), { focusTarget: null });
    const record = await store.createBook('Cut Book');
    const book = (await store.loadBook(record.id))!;
    return { store, book, folder: record.folderName };
  }

  const cutFiles = async (folder: string) => (await ws.names(`${folder}/.clattern/cut`)).filter((name) => name.endsWith('.json'));
  const diskOrder = async (folder: string) => JSON.parse(await ws.disk(`${folder}/.clattern/order.json`));
  const diskDesk = async (folder: string) => JSON.parse(await ws.disk(`${folder}/.clattern/desk.json`));

  it('files three sheets cut in one action at the end of Unsorted as one new stack, and takes them out of Cut', async () => {
    const { store, book, folder } = await openBook();
    const kept = typed('kept');
    await store.saveSheet(folder, kept);
    book.order.unsorted = [kept.id];
    await store.saveOrder(folder, book.order);
    const sheets = ['one', 'two', 'three'].map(typed);
    const entries = sheets.map((sheet) => newSheetCutEntry({ ...sheet, stackId: 'old-stack' }, 'Structure', 1000));
    for (const entry of entries) await store.saveCut(folder, entry);
    const cutList = await store.loadCut(folder);

    const outcome = await restoreCuts({ store, book, cutList }, entries.map((entry) => entry.id));

    expect(outcome!.cutList).toEqual([]);
    expect(await cutFiles(folder)).toEqual([]);
    expect((await diskOrder(folder)).unsorted).toEqual([kept.id, ...sheets.map((sheet) => sheet.id)]);
    expect(book.order.unsorted).toEqual([kept.id, ...sheets.map((sheet) => sheet.id)]);
    const stored = await Promise.all(sheets.map((sheet) => store.loadSheet(folder, sheet.id)));
    const stackIds = new Set(stored.map((sheet) => sheet!.stackId));
    expect(stackIds.size).toBe(1);
    expect([...stackIds][0]).toMatch(/^[0-9a-f-]{36}$/);
    expect(stored.map((sheet) => textOfSheet(sheet!).trim())).toEqual(['one', 'two', 'three']);
  });

  it('brings a stack cut from Unsorted back in the order of its pages', async () => {
    const { store, book, folder } = await openBook();
    const pages = ['one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight'].map((text) => ({ ...typed(text), stackId: 'stack' }));
    for (const page of pages) await store.saveSheet(folder, page);
    book.order.unsorted = pages.map((page) => page.id);
    await store.saveOrder(folder, book.order);
    const lookup = new Map(pages.map((page) => [page.id, 'stack']));
    await cutSheets({ store, book, lookup }, book.order.unsorted, 'Unsorted', 2000);
    expect(book.order.unsorted).toEqual([]);
    // the Cut view's card, read back from disk as the next opening of the book finds it
    const [group] = cutGroups(await store.loadCut(folder));
    expect(group!.kind).toBe('sheets');
    const entryIds = group!.kind === 'sheets' ? group!.entryIds : [];
    await restoreCuts({ store, book, cutList: await store.loadCut(folder) }, entryIds);
    expect(book.order.unsorted).toEqual(pages.map((page) => page.id));
    const texts = await Promise.all(book.order.unsorted.map(async (id) => textOfSheet(await store.loadSheet(folder, id)).trim()));
    expect(texts).toEqual(['one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight']);
  });

  it.each([
    { name: 'a blank removed copy of a sheet typed on and filed since brings nothing back over it', removed: '', since: 'typed since', filed: true, unsorted: ['typed since'] },
    { name: 'a removed text differing from the sheet typed on since comes back beside it', removed: 'first version', since: 'second version', filed: false, unsorted: ['second version', 'first version'] },
    { name: 'a removed sheet whose record did not change comes back as it is', removed: 'same', since: 'same', filed: false, unsorted: ['same'] },
  ])('never writes an older text over a newer one: $name', async ({ removed, since, filed, unsorted }) => {
    const { store, book, folder } = await openBook();
    const sheet = typed(removed);
    await store.saveSheet(folder, sheet);
    book.order.unsorted = [sheet.id];
    await cutSheets({ store, book, lookup: new Map() }, [sheet.id], 'Unsorted', 3000);
    // typed on after the removal, as a sheet the machine took up again was
    await store.saveSheet(folder, { ...typed(since), id: sheet.id });
    if (filed) book.order.unsorted = [sheet.id];
    const cutList = await store.loadCut(folder);
    const outcome = await restoreCuts({ store, book, cutList }, cutList.map((entry) => entry.id));
    expect(outcome!.cutList).toEqual([]);
    expect(book.order.unsorted[0]).toBe(sheet.id);
    const texts = await Promise.all(book.order.unsorted.map(async (id) => textOfSheet(await store.loadSheet(folder, id)).trim()));
    expect(texts).toEqual(unsorted);
  });

  it('restores a single sheet without a stack, and a sheet already filed only once', async () => {
    const { store, book, folder } = await openBook();
    const sheet = typed('alone');
    const entry = newSheetCutEntry(sheet, 'Unsorted', 10);
    await store.saveCut(folder, entry);
    book.order.unsorted = [sheet.id];
    await restoreCuts({ store, book, cutList: await store.loadCut(folder) }, [entry.id, entry.id]);
    expect((await store.loadSheet(folder, sheet.id))!.stackId).toBeNull();
    expect(book.order.unsorted).toEqual([sheet.id]);
  });

  it('puts a card back on the desk, and only drops the record of a card that is on the desk already', async () => {
    const { store, book, folder } = await openBook();
    const card = { ...newSticker(40, 50), text: 'Remember the lighthouse', tags: ['sea'] };
    const onDesk = newSticker(300, 50);
    book.desk.items.push(onDesk);
    await store.saveDesk(folder, book.desk);
    const cardEntry = newStickerCutEntry(card, 'Desk', 20);
    const duplicateEntry = newStickerCutEntry(onDesk, 'Desk', 21);
    await store.saveCut(folder, cardEntry);
    await store.saveCut(folder, duplicateEntry);

    const outcome = await restoreCuts({ store, book, cutList: await store.loadCut(folder) }, [cardEntry.id, duplicateEntry.id]);

    expect(outcome!.deskChanged).toBe(true);
    expect((await diskDesk(folder)).items.map((item: { id: string }) => item.id)).toEqual([onDesk.id, card.id]);
    expect((await diskDesk(folder)).items[1]).toMatchObject({ text: 'Remember the lighthouse', tags: ['sea'], x: 40, y: 50 });
    expect(await cutFiles(folder)).toEqual([]);
  });

  it('brings a note of an older book back as a card with its text and tags, and leaves entries of unknown kinds in Cut', async () => {
    const { store, book, folder } = await openBook();
    const note: CutEntry = {
      id: 'note-entry',
      kind: 'note',
      origin: 'Desk',
      cutAt: 30,
      payload: { id: 'n1', kind: 'note', text: 'An old <i>note</i>', tags: ['draft', 'two'], nearSceneId: null, createdAt: 7 },
    };
    const strange = { id: 'strange-entry', kind: 'photo', origin: 'Desk', cutAt: 31, payload: {} } as unknown as CutEntry;
    await store.saveCut(folder, note);
    await store.saveCut(folder, strange);
    const stored = await ws.disk(`${folder}/.clattern/cut/strange-entry.json`);

    const outcome = await restoreCuts({ store, book, cutList: await store.loadCut(folder) }, ['note-entry', 'strange-entry', 'unknown']);

    const items = (await diskDesk(folder)).items;
    expect(items).toHaveLength(1);
    expect(items[0]).toMatchObject({ kind: 'sticker', text: 'An old <i>note</i>', tags: ['draft', 'two'], createdAt: 7 });
    expect(outcome!.cutList.map((entry) => entry.id)).toEqual(['strange-entry']);
    expect(await ws.disk(`${folder}/.clattern/cut/strange-entry.json`)).toBe(stored);
  });

  it('does nothing for an empty list', async () => {
    const { store, book } = await openBook();
    expect(await restoreCuts({ store, book, cutList: [] }, [])).toBeNull();
  });

  it('adds a blank sheet of the machine grid to the end of Unsorted and saves the order', async () => {
    const { store, book, folder } = await openBook();
    const first = await addUnsortedSheet({ store, book }, { cols: 82, rows: 43 });
    const second = await addUnsortedSheet({ store, book }, { cols: 82, rows: 43 });
    expect((await diskOrder(folder)).unsorted).toEqual([first.id, second.id]);
    const stored = await store.loadSheet(folder, first.id);
    expect(stored).toMatchObject({ sceneId: null, completedAt: null, sheet: { cols: 82, rows: 43, cells: [] } });
  });

  it('keeps the journal newest first on disk through add, update and delete, and ignores an entry already gone', async () => {
    const { store, book, folder } = await openBook();
    const older = await addJournalEntry({ store, book }, 1000);
    const newer = await addJournalEntry({ store, book }, 2000);
    expect(await updateJournalEntry({ store, book }, older.id, 'First <b>day</b>')).toBe(true);
    let journal = JSON.parse(await ws.disk(`${folder}/.clattern/journal.json`));
    expect(journal.entries.map((entry: { id: string; text: string }) => [entry.id, entry.text])).toEqual([
      [newer.id, ''],
      [older.id, 'First <b>day</b>'],
    ]);
    expect(await deleteJournalEntry({ store, book }, newer.id)).toBe(true);
    expect(await deleteJournalEntry({ store, book }, newer.id)).toBe(false);
    expect(await updateJournalEntry({ store, book }, newer.id, 'late')).toBe(false);
    journal = JSON.parse(await ws.disk(`${folder}/.clattern/journal.json`));
    expect(journal.entries.map((entry: { id: string }) => entry.id)).toEqual([older.id]);
    expect(errors).toEqual([]);
  });
});
