// A book exported from a real library store: the sheet texts come from the book's
// summary, and the file is the one the whole records give.
import { describe, expect, it } from 'vitest';
import { LibraryStore } from '../storage';
import { typedSheet } from '../storage/test-support/sample-book';
import { useTestWorkspace } from '../storage/test-support/workspace';
import type { ExportFormat } from './document';
import { createExportEnvironment, exportBook, type SheetSource } from './runner';
import { node } from './test-support/books';

const CHAPTER = 'c0000000-0000-4000-8000-00000000000c';
const TEXTS = ['The first sheet,\nwrapped over two lines.', '   Indented — and long enough to wrap around the end of its line, with a dash.', '', 'The last one.\n\n\nAfter blank lines.'];

describe('a book exported from the store', () => {
  const ws = useTestWorkspace();
  const sheetReads = () => ws.runner.calls.filter((call) => call.command === 'ws_read' && String(call.args.rel).includes('/sheets/')).length;

  it.each<ExportFormat>(['txt', 'md'])('reads no sheet record once the summary is current, and writes the same %s as from whole records', async (format) => {
    const open = () => LibraryStore.openWith(ws.backend, () => undefined, { focusTarget: null });
    const store = await open();
    const record = await store.createBook('Book');
    const ids = TEXTS.map((_, i) => `5a000000-0000-4000-8000-00000000000${i}`);
    for (const [i, id] of ids.entries()) await store.saveSheet('Book', typedSheet(id, TEXTS[i]!));
    await store.saveStructure('Book', [node(CHAPTER, 'scene', 'Dawn', null, 0)], false);
    const book = (await store.loadBook(record.id))!;
    book.order.byScene[CHAPTER] = [...ids, 'missing'];
    await store.saveOrder('Book', book.order, false);
    store.close();

    const exported = async (source: (store: LibraryStore) => SheetSource): Promise<{ text: string; reads: number }> => {
      const fresh = await open();
      const opened = (await fresh.loadBook(record.id))!;
      ws.runner.calls.length = 0;
      let text = '';
      const env = createExportEnvironment({ loadWriter: async () => ({}), target: async (bytes) => ((text = new TextDecoder().decode(bytes)), { ok: true }) });
      expect(await exportBook(env, opened, source(fresh), format)).toEqual({});
      fresh.close();
      return { text, reads: sheetReads() };
    };
    const wholeRecords = await exported((fresh) => ({ loadSheet: (folder, id) => fresh.loadSheet(folder, id) }));
    await exported((fresh) => fresh);
    const fromSummary = await exported((fresh) => fresh);
    expect(wholeRecords.reads).toBe(ids.length);
    expect(fromSummary).toEqual({ text: wholeRecords.text, reads: 0 });
    expect(fromSummary.text).toContain('After blank lines.');
  });
});
