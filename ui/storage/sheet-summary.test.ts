import { describe, expect, it } from 'vitest';
import { LibraryStore } from './library-store';
import { bookOfTypedSheets, typedSheet } from './test-support/sample-book';
import { useTestWorkspace } from './test-support/workspace';

const IDS = ['5aaaaaaa-0000-4000-8000-000000000001', '5bbbbbbb-0000-4000-8000-000000000002', '5ccccccc-0000-4000-8000-000000000003'];
const SUMMARY = 'Book/.clattern/sheet-summary.json';

describe('the sheet summary of a book', () => {
  const ws = useTestWorkspace();
  const open = () => LibraryStore.openWith(ws.backend, () => undefined, { focusTarget: null });

  async function bookOfThree(): Promise<string> {
    const store = await open();
    const bookId = await bookOfTypedSheets(store, 'Book', IDS);
    store.close();
    return bookId;
  }

  async function facts(bookId: string): Promise<{ texts: string[]; sheetReads: number }> {
    const store = await open();
    const opened = (await store.loadBook(bookId))!;
    ws.runner.calls.length = 0;
    const found = await store.loadSheetFacts('Book', opened.order);
    store.close();
    const sheetReads = ws.runner.calls.filter((call) => call.command === 'ws_read' && String(call.args.rel).includes('/sheets/')).length;
    return { texts: found.map((sheet) => sheet.text.trim()), sheetReads };
  }

  it('is built from the records once, then read instead of them', async () => {
    const bookId = await bookOfThree();
    expect(await facts(bookId)).toEqual({ texts: ['words of sheet 1', 'words of sheet 2', 'words of sheet 3'], sheetReads: 3 });
    expect(await facts(bookId)).toEqual({ texts: ['words of sheet 1', 'words of sheet 2', 'words of sheet 3'], sheetReads: 0 });
  });

  it.each([
    ['missing', async () => ws.backend.remove(SUMMARY), 3],
    ['damaged', async () => ws.backend.write(SUMMARY, '{"format":1,"sheets":{"x":'), 3],
    ['stale where a sheet was saved since', async () => {
      const store = await open();
      await store.saveSheet('Book', typedSheet(IDS[1]!, 'words of sheet 2, rewritten'));
      store.close();
    }, 1],
  ])('is rebuilt from the records when it is %s', async (_label, change, reads) => {
    const bookId = await bookOfThree();
    await facts(bookId);
    await change();
    const again = await facts(bookId);
    expect(again.sheetReads).toBe(reads);
    expect(again.texts).toEqual(['words of sheet 1', reads === 1 ? 'words of sheet 2, rewritten' : 'words of sheet 2', 'words of sheet 3']);
    expect((await facts(bookId)).sheetReads).toBe(0);
  });

  it('is built in the background for a book that has none, so that the first search reads no sheet', async () => {
    const bookId = await bookOfThree();
    expect(await ws.backend.exists(SUMMARY)).toBe(false);
    const store = await open();
    await store.buildMissingSummaries(() => true);
    expect(await ws.backend.exists(SUMMARY)).toBe(true);
    // a summary there already is left as it is: not a sheet is read for it
    ws.runner.calls.length = 0;
    await store.buildMissingSummaries(() => true);
    expect(ws.runner.calls.filter((call) => String(call.args.rel).includes('/sheets/') && call.command === 'ws_read')).toEqual([]);
    store.close();
    const searching = await open();
    ws.runner.calls.length = 0;
    expect((await searching.search('sheet 2')).map((hit) => hit.snippet)).toEqual(['words of sheet 2']);
    expect(ws.runner.calls.filter((call) => call.command === 'ws_read' && String(call.args.rel).includes('/sheets/'))).toEqual([]);
    searching.close();
    expect((await facts(bookId)).sheetReads).toBe(0);
  });

  it('stops building when told to, and a later call finishes it', async () => {
    await bookOfThree();
    const store = await open();
    await store.buildMissingSummaries(() => false);
    expect(await ws.backend.exists(SUMMARY)).toBe(false);
    await store.buildMissingSummaries(() => true);
    expect(await ws.backend.exists(SUMMARY)).toBe(true);
    store.close();
  });
});
