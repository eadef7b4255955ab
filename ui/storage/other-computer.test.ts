// A workspace kept in step with another computer by a file-sync program: the other
// computer's saves arrive as files changed under this program. Here they are written
// straight to the disk, as the sync program would.
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import type { BookRecord, SheetOrder } from '../model';
import { LibraryStore } from './library-store';
import { readRevisions } from './housekeeping';
import { textOfSheet } from './mirror-format';
import { isStoreNotice, type StoreNotice } from './store-notices';
import { typedSheet } from './test-support/sample-book';
import { useTestWorkspace } from './test-support/workspace';

const S1 = 'a1111111-0000-4000-8000-000000000001';
const S2 = 'a1111111-0000-4000-8000-000000000002';
const S3 = 'a1111111-0000-4000-8000-000000000003';

describe('records changed on another computer', () => {
  const ws = useTestWorkspace();
  const told: unknown[] = [];
  const notices = (): StoreNotice[] => told.filter(isStoreNotice).filter((notice) => notice.kind === 'other-computer');
  const elsewhere = (rel: string, text: string) => writeFile(path.join(ws.root, rel), text);

  async function openBook(): Promise<{ store: LibraryStore; book: BookRecord }> {
    told.length = 0;
    const store = await LibraryStore.openWith(ws.backend, (problem) => told.push(problem), { focusTarget: null });
    const created = await store.createBook('Book');
    const open = await store.loadBook(created.id);
    return { store, book: open!.book };
  }

  it('joins the sheet order: sheets filed on either computer stay filed', async () => {
    const { store } = await openBook();
    const theirs: SheetOrder = { byScene: {}, unsorted: [S1] };
    await elsewhere('Book/.clattern/order.json', JSON.stringify(theirs, null, 2));
    await store.saveOrder('Book', { byScene: {}, unsorted: [S2] }, false);
    expect(JSON.parse(await ws.disk('Book/.clattern/order.json'))).toEqual({ byScene: {}, unsorted: [S2, S1] });
    // a later save from the book in memory, which never held the other sheet, keeps it too
    await store.saveOrder('Book', { byScene: {}, unsorted: [S2, S3] }, false);
    expect(JSON.parse(await ws.disk('Book/.clattern/order.json'))).toEqual({ byScene: {}, unsorted: [S2, S3, S1] });
    expect(notices()).toHaveLength(1);
    expect(notices()[0]!.message).toContain('changed on another computer');
  });

  it('keeps the other computer\u2019s book record in the trash when both changed it', async () => {
    const { store, book } = await openBook();
    const theirs = JSON.stringify({ ...book, title: 'Their title' }, null, 2);
    await elsewhere('Book/.clattern/project.json', theirs);
    await store.saveBook({ ...book, title: 'My title' }, false);
    expect(JSON.parse(await ws.disk('Book/.clattern/project.json')).title).toBe('My title');
    const trash = await ws.names('Book/Корзина');
    const kept = await Promise.all(trash.map((name) => ws.disk(`Book/Корзина/${name}`)));
    expect(kept).toContain(theirs);
    expect(notices()[0]!.steps[0]!.done).toContain('Корзина');
  });

  it('leaves a record another computer changed alone when nothing changed here', async () => {
    const { store } = await openBook();
    const theirs = JSON.stringify({ byScene: {}, unsorted: [S1] }, null, 2);
    await elsewhere('Book/.clattern/order.json', theirs);
    await store.saveOrder('Book', { byScene: {}, unsorted: [] }, false);
    expect(await ws.disk('Book/.clattern/order.json')).toBe(theirs);
    expect(notices()).toEqual([]);
  });

  it('keeps both texts of a sheet typed on two computers, the other one among its earlier versions', async () => {
    const { store } = await openBook();
    await store.saveSheet('Book', typedSheet(S1, 'Begun here.'));
    const theirs = typedSheet(S1, 'Begun here. Went on over there.');
    await elsewhere('Book/.clattern/sheets/' + S1 + '.json', JSON.stringify(theirs, null, 2));
    await store.saveSheetInProgress('Book', typedSheet(S1, 'Begun here. Went on here.'));
    const onDisk = JSON.parse(await ws.disk(`Book/.clattern/sheets/${S1}.json`));
    expect(textOfSheet(onDisk)).toContain('Went on here.');
    const versions = await readRevisions(ws.backend, 'Book', S1);
    const fromThere = versions.filter((version) => version.fromElsewhere);
    expect(fromThere.map((version) => textOfSheet(version.sheet))).toEqual([expect.stringContaining('Went on over there.')]);
    expect(notices()[0]!.message).toContain('Earlier versions');
  });

  it('does not write a sheet seen unchanged here over the other computer\u2019s newer text', async () => {
    const { store } = await openBook();
    const mine = typedSheet(S1, 'Begun here.');
    await store.saveSheetInProgress('Book', mine);
    const theirs = JSON.stringify(typedSheet(S1, 'Begun here. Finished over there.'), null, 2);
    await elsewhere('Book/.clattern/sheets/' + S1 + '.json', theirs);
    await store.saveSheetInProgress('Book', mine);
    expect(await ws.disk(`Book/.clattern/sheets/${S1}.json`)).toBe(theirs);
    expect(notices()).toEqual([]);
  });
});

describe('the library list on two computers', () => {
  const ws = useTestWorkspace();
  const told: unknown[] = [];
  const open = () => {
    told.length = 0;
    return LibraryStore.openWith(ws.backend, (problem) => told.push(problem), { focusTarget: null });
  };
  const listed = async () => (JSON.parse(await ws.disk('library.json')) as { books: { folderName: string }[] }).books.map((entry) => entry.folderName).sort();

  /** A book made on the other computer: its folder arrives, and its list, which lacks this computer's books. */
  async function bookFromElsewhere(title: string): Promise<string> {
    const other = await LibraryStore.openWith(ws.backend, () => undefined, { focusTarget: null });
    const book = await other.createBook(title);
    other.close();
    return book.id;
  }

  it('lists again a book whose folder is there but which the list lacks, and says so', async () => {
    await bookFromElsewhere('Over there');
    await ws.backend.write('library.json', JSON.stringify({ format: 5, books: [], lastBookId: null }, null, 2));
    const store = await open();
    expect(store.index.books.map((entry) => entry.folderName)).toEqual(['Over there']);
    expect(await listed()).toEqual(['Over there']);
    expect(told).toEqual([expect.objectContaining({ kind: 'library-joined', message: expect.stringContaining('\u201cOver there\u201d') })]);
  });

  it('joins a list saved on the other computer meanwhile instead of writing over it', async () => {
    const store = await open();
    await store.createBook('Here');
    const theirs = await bookFromElsewhere('There');
    // the other computer's list, which never heard of "Here", replaces this one's file
    await ws.backend.write('library.json', JSON.stringify({ format: 5, books: [{ id: theirs, folderName: 'There', lastOpened: 1 }], lastBookId: theirs }, null, 2));
    await store.createBook('Also here');
    expect(await listed()).toEqual(['Also here', 'Here', 'There']);
  });

  it('joins a sync program\u2019s copy of the list and keeps it in the archive', async () => {
    const store = await open();
    await store.createBook('Here');
    store.close();
    const theirs = await bookFromElsewhere('There');
    const mine = await ws.disk('library.json');
    await ws.backend.write('library.json', mine.replace(/,\n    \{[^}]*"There"[^}]*\}/, ''));
    await ws.backend.write('library.sync-conflict-20261216-051500-ABCDEF7.json', JSON.stringify({ format: 5, books: [{ id: theirs, folderName: 'There', lastOpened: 1 }], lastBookId: theirs }));
    const again = await open();
    expect(again.index.books.map((entry) => entry.folderName).sort()).toEqual(['Here', 'There']);
    expect(await ws.names('')).not.toContain('library.sync-conflict-20261216-051500-ABCDEF7.json');
    expect((await ws.names('_Архив')).some((name) => name.startsWith('library.json-'))).toBe(true);
  });
});

describe('conflict copies a sync program left in a book', () => {
  const ws = useTestWorkspace();
  const told: unknown[] = [];
  const copyName = (name: string, ext: string) => `${name}.sync-conflict-20261216-051500-ABCDEF7${ext}`;

  it('brings each into the book on opening: sheets as earlier versions, lists joined, housekeeping cleared, nothing lost', async () => {
    const store = await LibraryStore.openWith(ws.backend, (problem) => told.push(problem), { focusTarget: null });
    const book = await store.createBook('Book');
    await store.saveSheet('Book', typedSheet(S1, 'Typed on the desk.'));
    await store.saveOrder('Book', { byScene: {}, unsorted: [S1] }, false);
    const data = 'Book/.clattern';
    await ws.backend.write(`${data}/sheets/${copyName(S1, '')}.json`, JSON.stringify(typedSheet(S1, 'Typed on the laptop.'), null, 2));
    await ws.backend.write(`${data}/sheets/${S2}.json`, JSON.stringify(typedSheet(S2, 'A sheet of its own.'), null, 2));
    await ws.backend.write(`${data}/${copyName('order', '.json')}`, JSON.stringify({ byScene: {}, unsorted: [S2] }, null, 2));
    await ws.backend.write(`${data}/${copyName('checksums', '.json')}`, '{"updatedAt":1,"files":{}}');
    await ws.backend.write(`${data}/history/${copyName('ops', '.jsonl')}`, '{"at":1,"kind":"json","path":"x"}\n');
    await ws.backend.write(`Book/${copyName('Титульный лист', '.md')}`, '# Written in another editor');
    told.length = 0;
    const open = (await store.loadBook(book.id))!;
    expect(open.order.unsorted).toEqual([S1, S2]);
    const versions = await readRevisions(ws.backend, 'Book', S1);
    expect(versions.filter((version) => version.fromElsewhere).map((version) => textOfSheet(version.sheet).trim())).toEqual(['Typed on the laptop.']);
    expect(textOfSheet(JSON.parse(await ws.disk(`${data}/sheets/${S1}.json`))).trim()).toBe('Typed on the desk.');
    // no copy is left where it lay; the ones without a place in the book are in the trash
    for (const folder of [data, `${data}/sheets`, `${data}/history`, 'Book']) expect((await ws.names(folder)).filter((name) => name.includes('sync-conflict'))).toEqual([]);
    const trash = await Promise.all((await ws.names('Book/Корзина')).map((name) => ws.disk(`Book/Корзина/${name}`)));
    expect(trash).toContain('# Written in another editor');
    const notice = told.find((problem) => isStoreNotice(problem) && problem.kind === 'other-computer') as StoreNotice;
    expect(notice.message).toContain('Earlier versions');
    expect(notice.steps.map((step) => step.path).sort()).toEqual([`${data}/order.json`, `${data}/sheets/${S1}.json`, 'Book/Титульный лист.md'].sort());
  });
});
