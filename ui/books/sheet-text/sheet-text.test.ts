// The views' sheet texts on a real workspace: filed sheets from the book's summary,
// others from their records, missing ones as null.
import { describe, expect, it } from 'vitest';
import { LibraryStore } from '../../storage';
import { typedSheet } from '../../storage/test-support/sample-book';
import { useTestWorkspace } from '../../storage/test-support/workspace';
import { sheetTextLoader, type SheetSource } from './index';

describe('the sheet texts of a book view', () => {
  const ws = useTestWorkspace();
  const sheetReads = (): string[] =>
    ws.runner.calls.filter((call) => call.command === 'ws_read' && String(call.args.rel).includes('/sheets/')).map((call) => String(call.args.rel));

  it('reads filed sheets from the book summary once it is current, and other sheets from their records', async () => {
    const store = await LibraryStore.openWith(ws.backend, () => undefined, { focusTarget: null });
    const record = await store.createBook('Book');
    const book = (await store.loadBook(record.id))!;
    for (const id of ['one', 'two', 'desk']) await store.saveSheet('Book', typedSheet(id, `words of ${id}`));
    book.order.unsorted = ['one', 'two', 'gone'];
    await store.saveOrder('Book', book.order, false);
    store.close();
    // a first reading from the records writes the summary the next one reads instead
    const first = await LibraryStore.openWith(ws.backend, () => undefined, { focusTarget: null });
    await first.loadSheetFacts('Book', book.order);
    first.close();

    const fresh = await LibraryStore.openWith(ws.backend, () => undefined, { focusTarget: null });
    ws.runner.calls.length = 0;
    const load = sheetTextLoader(fresh, 'Book', book.order, { factsWaitMs: 60_000 });
    const texts = await Promise.all(['two', 'one', 'desk', 'gone'].map(async (id) => (await load(id))?.trim() ?? null));
    fresh.close();
    expect(texts).toEqual(['words of two', 'words of one', 'words of desk', null]);
    expect(sheetReads()).toEqual(['Book/.clattern/sheets/desk.json']);
  });

  it('reads a page from its own record while the facts of a book without a summary are still being read', async () => {
    const store = await LibraryStore.openWith(ws.backend, () => undefined, { focusTarget: null });
    await store.createBook('Book');
    await store.saveSheet('Book', typedSheet('one', 'words of one'));
    const slowFacts: SheetSource = { loadSheetFacts: () => new Promise(() => undefined), loadSheet: (folder, id) => store.loadSheet(folder, id) };
    const load = sheetTextLoader(slowFacts, 'Book', { byScene: {}, unsorted: ['one'] }, { factsWaitMs: 10 });
    expect((await load('one'))?.trim()).toBe('words of one');
    store.close();
  });
});
