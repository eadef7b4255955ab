// A book lives in the folder its library entry names. A book record that names another
// book's folder or id (copied over, edited outside) is reported, and the book's saves
// still go to its own folder: another book's records are never written over.
import { describe, expect, it } from 'vitest';
import type { BookRecord } from '../model';
import { LibraryStore } from './library-store';
import { typedSheet } from './test-support/sample-book';
import { useTestWorkspace } from './test-support/workspace';

const GOOD_SHEET = '5a000000-0000-4000-8000-0000000000a1';
const OTHER_SHEETS = ['5b000000-0000-4000-8000-0000000000b1', '5b000000-0000-4000-8000-0000000000b2', '5b000000-0000-4000-8000-0000000000b3'];

describe('a book record that names another book', () => {
  const ws = useTestWorkspace();
  const problems: unknown[] = [];
  const open = () => LibraryStore.openWith(ws.backend, (problem) => problems.push(problem), { focusTarget: null });

  async function twoBooks(): Promise<{ good: BookRecord; other: BookRecord }> {
    const store = await open();
    const good = await store.createBook('Good');
    const other = await store.createBook('Other');
    await store.saveSheet('Good', typedSheet(GOOD_SHEET, 'Good page.'));
    await store.saveOrder('Good', { byScene: {}, unsorted: [GOOD_SHEET] }, false);
    for (const [i, id] of OTHER_SHEETS.entries()) await store.saveSheet('Other', typedSheet(id, `Other page ${i + 1}.`));
    await store.saveOrder('Other', { byScene: {}, unsorted: OTHER_SHEETS }, false);
    await store.saveJournal('Other', { entries: [{ id: 'j1', createdAt: 1, text: 'Other diary.' }] }, false);
    store.close();
    return { good, other };
  }

  it.each([
    ['names the other folder', (record: BookRecord, other: BookRecord) => ({ ...record, folderName: other.folderName })],
    ['carries the other id', (record: BookRecord, other: BookRecord) => ({ ...record, id: other.id })],
    ['names both', (record: BookRecord, other: BookRecord) => ({ ...record, id: other.id, folderName: other.folderName })],
  ])('opening and saving a book whose record %s leaves the other book as it was', async (_label, change) => {
    const { good, other } = await twoBooks();
    const record = JSON.parse(await ws.disk('Good/.clattern/project.json')) as BookRecord;
    await ws.backend.write('Good/.clattern/project.json', JSON.stringify(change(record, other), null, 2));
    const otherFiles = ['order.json', 'journal.json', 'project.json'].map((name) => `Other/.clattern/${name}`);
    const before = await Promise.all(otherFiles.map((file) => ws.disk(file)));
    problems.length = 0;

    const store = await open();
    const book = (await store.loadBook(good.id))!;
    expect([book.book.folderName, book.book.id, book.order.unsorted]).toEqual(['Good', good.id, [GOOD_SHEET]]);
    expect(problems).toMatchObject([{ kind: 'record-disagrees', folder: 'Good', steps: [{ path: 'Good/.clattern/project.json' }] }]);
    // the open book's save, as the program makes it
    book.order.unsorted.push(GOOD_SHEET.replace('a1', 'a2'));
    await store.saveBook(book.book, false);
    await store.saveOrder(book.book.folderName, book.order, false);
    await store.saveJournal(book.book.folderName, book.journal, false);
    await store.writeMirrors(book.book.folderName);

    expect(await Promise.all(otherFiles.map((file) => ws.disk(file)))).toEqual(before);
    const index = JSON.parse(await ws.disk('library.json')) as { books: { id: string; folderName: string }[] };
    expect(index.books.map((entry) => [entry.id, entry.folderName])).toEqual([
      [good.id, 'Good'],
      [other.id, 'Other'],
    ]);
    expect(JSON.parse(await ws.disk('Good/.clattern/project.json'))).toMatchObject({ id: good.id, folderName: 'Good' });
    expect(JSON.parse(await ws.disk('Good/.clattern/order.json')).unsorted).toHaveLength(2);
    const otherBook = (await (await open()).loadBook(other.id))!;
    expect(otherBook.order.unsorted).toEqual(OTHER_SHEETS);
  });
});
