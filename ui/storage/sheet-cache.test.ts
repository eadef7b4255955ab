import { describe, expect, it } from 'vitest';
import type { StorageBackend } from './backend';
import { LibraryStore } from './library-store';
import { bookOfTypedSheets, typedSheet } from './test-support/sample-book';
import { useTestWorkspace } from './test-support/workspace';

const SHEET = '5aaaaaaa-0000-4000-8000-000000000001';

/** The real backend, with one read held back until the test lets it finish: a slow disk at the worst moment. */
function holdingBackend(inner: StorageBackend): { backend: StorageBackend; hold(path: string): { started: Promise<void>; release(): void } } {
  let held: { path: string; started: () => void; gate: Promise<void> } | null = null;
  const backend: StorageBackend = {
    read: async (path, options) => {
      const text = await inner.read(path, options);
      if (held && held.path === path) {
        const { gate, started } = held;
        held = null;
        started();
        await gate;
      }
      return text;
    },
    write: (path, text) => inner.write(path, text),
    append: (path, text, options) => inner.append(path, text, options),
    createExclusive: (path, text) => inner.createExclusive(path, text),
    list: (path) => inner.list(path),
    exists: (path) => inner.exists(path),
    mkdir: (path) => inner.mkdir(path),
    remove: (path) => inner.remove(path),
    rename: (from, to) => inner.rename(from, to),
  };
  return {
    backend,
    hold(path) {
      let release!: () => void;
      let started!: () => void;
      const gate = new Promise<void>((resolve) => (release = resolve));
      const begun = new Promise<void>((resolve) => (started = resolve));
      held = { path, started, gate };
      return { started: begun, release };
    },
  };
}

describe('what the store knows of the sheets of a book', () => {
  const ws = useTestWorkspace();

  it('does not keep a read that a write of the sheet overtook', async () => {
    const { backend, hold } = holdingBackend(ws.backend);
    const store = await LibraryStore.openWith(backend, () => undefined, { focusTarget: null });
    const book = await store.createBook('Book');
    await store.saveSheet('Book', typedSheet(SHEET, 'old words'));
    const open = (await store.loadBook(book.id))!;
    open.order.unsorted = [SHEET];
    await store.saveOrder('Book', open.order, false);

    // a read of the sheet reads the old text from disk, and is held there...
    const read = hold(`Book/.clattern/sheets/${SHEET}.json`);
    const reading = store.loadSheet('Book', SHEET);
    await read.started;
    // ...while the new text is written and known
    await store.saveSheet('Book', typedSheet(SHEET, 'new words'));
    read.release();
    await reading;

    // what the store shows of the book afterwards is the text on disk, not the overtaken read
    expect((await store.search('new words')).map((hit) => hit.snippet)).toEqual(['new words']);
    expect(await store.search('old words')).toEqual([]);
    await store.writeMirrors('Book');
    expect(await ws.disk('Book/Рукопись/00 Не разобранное/01 5aaaaaaa.md')).toContain('new words');
  });

  it('keeps the reads of a whole book when another of its sheets is written meanwhile', async () => {
    const ids = [SHEET, '5bbbbbbb-0000-4000-8000-000000000002', '5ccccccc-0000-4000-8000-000000000003'];
    const { backend, hold } = holdingBackend(ws.backend);
    const writer = await LibraryStore.openWith(backend, () => undefined, { focusTarget: null });
    const bookId = await bookOfTypedSheets(writer, 'Book', ids);
    writer.close();

    const store = await LibraryStore.openWith(backend, () => undefined, { focusTarget: null });
    const opened = (await store.loadBook(bookId))!;
    // the book's statistics read every sheet; one read is held while the last sheet is saved
    const read = hold(`Book/.clattern/sheets/${ids[1]}.json`);
    const refreshing = store.refreshBookStats(opened.book, opened.order);
    await read.started;
    await store.saveSheet('Book', typedSheet(ids[2]!, 'words of sheet 3, saved meanwhile'));
    read.release();
    await refreshing;

    ws.runner.calls.length = 0;
    const facts = await store.loadSheetFacts('Book', opened.order);
    expect(facts.map((sheet) => sheet.text.trim())).toEqual(['words of sheet 1', 'words of sheet 2', 'words of sheet 3, saved meanwhile']);
    expect(ws.runner.calls.filter((call) => call.command === 'ws_read' && String(call.args.rel).includes('/sheets/'))).toEqual([]);
  });
});
