import { beforeEach, describe, expect, it } from 'vitest';
import { newSheetRecord, type SheetRecord } from '../model';
import { LibraryStore } from './library-store';
import { isPersistError } from './persist-error';
import { paginateText } from './text-layout';
import { textOfSheet } from './mirror-format';
import { useTestWorkspace } from './test-support/workspace';

function sheetWith(text: string, base: SheetRecord = newSheetRecord()): SheetRecord {
  return { ...base, sheet: paginateText(text)[0]!.toJSON() as unknown as SheetRecord['sheet'] };
}

describe('LibraryStore on a real workspace', () => {
  const ws = useTestWorkspace();
  const errors: unknown[] = [];
  const open = () => LibraryStore.openWith(ws.backend, (error) => errors.push(error), { focusTarget: null });
  beforeEach(() => {
    errors.length = 0;
  });

  it('writes a fresh index into an empty folder', async () => {
    await open();
    expect(await ws.disk('library.json')).toBe('{\n  "format": 5,\n  "books": [],\n  "lastBookId": null\n}');
  });

  it('reads an index of format 3 and writes it back as 5', async () => {
    await ws.backend.write('library.json', JSON.stringify({ format: 3, books: [], lastBookId: null }));
    const store = await open();
    expect(store.index.format).toBe(5);
    await store.createBook('T');
    expect(JSON.parse(await ws.disk('library.json')).format).toBe(5);
  });

  it.each([
    ['not JSON', '{"format":', 'file is corrupt and is not valid JSON'],
    ['without a book list', '{"format":5}', 'library.json is corrupt: no book list'],
    ['null', 'null', 'library.json is corrupt: no book list'],
  ])('refuses an index that is %s', async (_label, text, message) => {
    await ws.backend.write('library.json', text);
    const failure = await open().catch((error: unknown) => error);
    expect(isPersistError(failure)).toBe(true);
    expect(failure).toMatchObject({ message, path: 'library.json' });
    expect(await ws.disk('library.json')).toBe(text);
  });

  it('creates two books titled T in the folders T and T 2, with records, folders and mirror', async () => {
    const store = await open();
    const first = await store.createBook('  T ');
    const second = await store.createBook('T');
    expect([first.folderName, second.folderName]).toEqual(['T', 'T 2']);
    expect(first.title).toBe('T');
    expect(await ws.names('T')).toEqual(['.clattern', 'README.md', 'Дневник', 'Импорт', 'Корзина', 'Материалы', 'Рукопись', 'Титульный лист.md']);
    expect(await ws.names('T/.clattern')).toEqual(
      ['checksums.json', 'conflicts', 'cut', 'desk.json', 'history', 'journal.json', 'md-sync.json', 'order.json', 'project.json', 'revisions', 'sheets', 'structure.json'].sort(),
    );
    expect(await ws.disk('T/.clattern/order.json')).toBe('{\n  "byScene": {},\n  "unsorted": []\n}');
    const index = JSON.parse(await ws.disk('library.json'));
    expect(index.books.map((entry: { folderName: string }) => entry.folderName)).toEqual(['T', 'T 2']);
    expect(index.lastBookId).toBe(second.id);
    expect(Object.keys(JSON.parse(await ws.disk('T/.clattern/project.json')))).toEqual(Object.keys(first));
  });

  it('never moves a new or renamed book into a folder that is already there', async () => {
    const store = await open();
    await ws.backend.write('T/.clattern/project.json', '{"id":"not listed"}');
    const book = await store.createBook('T');
    expect(book.folderName).toBe('T 2');
    const other = await store.createBook('U');
    await store.renameBookFolder(other, 'T');
    expect(other.folderName).toBe('T 3');
    expect(await ws.disk('T/.clattern/project.json')).toBe('{"id":"not listed"}');
  });

  it('keeps removed items newest first and moves a restored one to the trash', async () => {
    const store = await open();
    await store.createBook('B');
    const sheet = sheetWith('removed words');
    await store.saveCut('B', { id: 'cut-old', kind: 'sheet', origin: 'Unsorted', cutAt: 1, payload: sheet });
    await store.saveCut('B', { id: 'cut-new', kind: 'sheet', origin: 'Desk', cutAt: 2, payload: sheet });
    expect((await store.loadCut('B')).map((entry) => entry.id)).toEqual(['cut-new', 'cut-old']);
    await store.removeCut('B', 'cut-old');
    expect((await store.loadCut('B')).map((entry) => entry.id)).toEqual(['cut-new']);
    expect((await ws.names('B/Корзина')).map((name) => name.replace(/^\d+-/, ''))).toEqual(['B_.clattern_cut_cut-old.json']);
  });

  it('refreshes the statistics of a book from its filed sheets', async () => {
    const store = await open();
    const book = await store.createBook('B');
    const sheet = sheetWith('Some typed words');
    await store.saveSheet('B', sheet);
    await store.refreshBookStats(book, { byScene: { c: [sheet.id, 'missing'] }, unsorted: [] });
    const stored = JSON.parse(await ws.disk('B/.clattern/project.json'));
    expect([stored.sheetCount, stored.preview, stored.manuscriptChars]).toEqual([1, 'Some typed words', 16]);
  });

  it.each(['', '  '])('refuses the book title %j', async (title) => {
    const store = await open();
    await expect(store.createBook(title)).rejects.toMatchObject({ name: 'PersistError', message: 'Enter a book title', path: '' });
    const rename = await store.createBook('Real');
    await expect(store.renameBookFolder(rename, title)).rejects.toMatchObject({ message: 'Enter a book title' });
  });

  it('renames a book to its own title without moving it, and to a new title by moving its folder', async () => {
    const store = await open();
    const book = await store.createBook('Draft');
    book.status = 'spark';
    await store.renameBookFolder(book, 'Draft');
    expect(book.folderName).toBe('Draft');
    expect(JSON.parse(await ws.disk('Draft/.clattern/project.json')).status).toBe('book');
    await store.saveSheet('Draft', sheetWith('kept text'));
    await store.renameBookFolder(book, 'Final: cut');
    expect(book.folderName).toBe('Final_ cut');
    expect(await ws.backend.exists('Draft')).toBe(false);
    expect(JSON.parse(await ws.disk('library.json')).books[0].folderName).toBe('Final_ cut');
    expect((await ws.names('Final_ cut/.clattern/sheets')).length).toBe(1);
    expect((await store.loadBook(book.id))!.book.title).toBe('Final: cut');
  });

  it('keeps earlier versions of a sheet whose text changed, and none for a change of strikes only', async () => {
    const store = await open();
    const book = await store.createBook('B');
    const first = sheetWith('one');
    await store.saveSheet('B', first);
    await store.saveSheet('B', sheetWith('one', { ...first, ejectedAt: 5 }));
    expect(await ws.backend.exists(`B/.clattern/revisions/${first.id}`)).toBe(false);
    await store.saveSheet('B', sheetWith('two', first));
    const afterSecond = (await store.loadSheet('B', first.id))!;
    expect(afterSecond.variantOf).toBe(first.id);
    await store.saveSheet('B', sheetWith('three', afterSecond));
    expect((await store.loadSheet('B', first.id))!.variantOf).toBe(first.id);
    const revisions = await ws.names(`B/.clattern/revisions/${first.id}`);
    const texts = await Promise.all(revisions.map(async (name) => textOfSheet(JSON.parse(await ws.disk(`B/.clattern/revisions/${first.id}/${name}`)).sheet).trim()));
    expect(texts.sort()).toEqual(['one', 'two']);
    expect(book.folderName).toBe('B');
  });

  it('keeps the revision of a sheet it wrote itself as the two-space record of what the file held', async () => {
    const store = await open();
    await store.createBook('B');
    const first = { ...sheetWith('first words'), machine: { row: 6, col: 12, ribbon: 'black', wear: 0.125 } as unknown as SheetRecord['machine'] };
    await store.saveSheet('B', first);
    const written = await ws.disk(`B/.clattern/sheets/${first.id}.json`);
    await store.saveSheet('B', sheetWith('second words', first));
    const [name] = await ws.names(`B/.clattern/revisions/${first.id}`);
    const revisionText = await ws.disk(`B/.clattern/revisions/${first.id}/${name}`);
    const revision = JSON.parse(revisionText);
    expect(revisionText).toBe(JSON.stringify(revision, null, 2));
    expect(revision.sheet).toEqual(JSON.parse(written));
    expect(Object.keys(revision)).toEqual(['id', 'sheetId', 'variantOf', 'savedAt', 'sheet']);
    expect([revision.sheetId, revision.variantOf]).toEqual([first.id, first.id]);
  });

  it('keeps one revision for a stretch of typing saved automatically, and one at every other save that changes the text', async () => {
    const store = await open();
    await store.createBook('B');
    const first = sheetWith('before typing');
    await store.saveSheet('B', first);
    const revisionTexts = async () => {
      const names = await ws.names(`B/.clattern/revisions/${first.id}`).catch(() => []);
      const texts = await Promise.all(names.map(async (name) => textOfSheet(JSON.parse(await ws.disk(`B/.clattern/revisions/${first.id}/${name}`)).sheet).trim()));
      return texts.sort();
    };
    // automatic saves while typing: only the text before the stretch is kept
    for (const text of ['typing', 'typing on', 'typing on and on']) await store.saveSheetInProgress('B', sheetWith(text, first));
    expect(await revisionTexts()).toEqual(['before typing']);
    expect((await store.loadSheet('B', first.id))!.variantOf).toBe(first.id);
    // a save that is not automatic (an eject, setting the sheet aside) keeps the text it replaces
    await store.saveSheet('B', sheetWith('ejected text', first));
    expect(await revisionTexts()).toEqual(['before typing', 'typing on and on']);
    // and the next stretch of typing keeps that saved text once
    await store.saveSheetInProgress('B', sheetWith('typed again', first));
    await store.saveSheetInProgress('B', sheetWith('typed again and again', first));
    expect(await revisionTexts()).toEqual(['before typing', 'ejected text', 'typing on and on']);
    // a text changed outside is never replaced unseen
    await ws.backend.write(`B/.clattern/sheets/${first.id}.json`, JSON.stringify(sheetWith('changed outside', first)));
    await store.saveSheetInProgress('B', sheetWith('typed over it', first));
    expect(await revisionTexts()).toContain('changed outside');
  });

  it('keeps a record changed outside as a revision when the store saves over a sheet it has read', async () => {
    const store = await open();
    await store.createBook('B');
    const first = sheetWith('typed');
    await store.saveSheet('B', first);
    await store.loadAllSheets('B', { unsorted: [first.id], byScene: {} });
    await ws.backend.write(`B/.clattern/sheets/${first.id}.json`, JSON.stringify(sheetWith('changed outside', first)));
    await store.saveSheet('B', sheetWith('typed again', first));
    const [revision] = await ws.names(`B/.clattern/revisions/${first.id}`);
    expect(textOfSheet(JSON.parse(await ws.disk(`B/.clattern/revisions/${first.id}/${revision}`)).sheet).trim()).toBe('changed outside');
    // and the writer is told where the other text is
    expect(errors).toEqual([expect.objectContaining({ kind: 'other-computer', message: expect.stringContaining('Earlier versions') })]);
  });

  it('a book moved into a folder that another book has left keeps its own log and checksums', async () => {
    const store = await open();
    const a = await store.createBook('A');
    const other = await store.createBook('B');
    await store.saveSheet('B', sheetWith('words of the book that moved away'));
    await store.renameBookFolder(other, 'C');
    await store.renameBookFolder(a, 'B');
    const log = (await ws.disk('B/.clattern/history/ops.jsonl')).trim().split('\n').map((line) => JSON.parse(line).path);
    expect(log.filter((path: string) => path.includes('/sheets/'))).toEqual([]);
    expect(Object.keys(JSON.parse(await ws.disk('B/.clattern/checksums.json')).files).filter((path) => path.includes('/sheets/'))).toEqual([]);
    expect((await ws.disk('C/.clattern/history/ops.jsonl')).match(/\/sheets\//g)).toHaveLength(1);
  });

  it('reads a sheet without stack as stackId null and loads all filed sheets once, in order', async () => {
    const store = await open();
    await store.createBook('B');
    const [a, b] = [sheetWith('a'), sheetWith('b')];
    const { stackId: _drop, ...bare } = a;
    await store.saveSheet('B', bare as SheetRecord);
    await store.saveSheet('B', b);
    expect((await store.loadSheet('B', a.id))!.stackId).toBeNull();
    const all = await store.loadAllSheets('B', { unsorted: [b.id, 'missing'], byScene: { c: [a.id, b.id] } });
    expect(all.map((sheet) => sheet.id)).toEqual([b.id, a.id]);
  });

  it('imports a 200-line Markdown file with front matter as four stacked sheets in Unsorted', async () => {
    const store = await open();
    const book = await store.createBook('B');
    const lines = Array.from({ length: 200 }, (_, i) => `line ${i + 1}`);
    const text = `---\ntitle: x\n---\n\n${lines.join('\n')}`;
    const ids = await store.importPlainText('B', 'my:notes.MD', text, null);
    expect(ids).toHaveLength(4);
    const sheets = await Promise.all(ids.map((id) => store.loadSheet('B', id)));
    expect(sheets.map((sheet) => textOfSheet(sheet).trim().split('\n').length)).toEqual([64, 64, 64, 8]);
    expect(new Set(sheets.map((sheet) => sheet!.stackId)).size).toBe(1);
    expect(sheets[0]!.stackId).not.toBeNull();
    expect(textOfSheet(sheets[3]!).trim().split('\n').at(-1)!.trim()).toBe('line 200');
    expect((await store.loadBook(book.id))!.order.unsorted).toEqual(ids);
    const [copy] = await ws.names('B/Импорт/Оригиналы');
    expect(copy).toMatch(/^my_notes\.MD-[0-9a-f]{16}$/);
    expect(await ws.disk(`B/Импорт/Оригиналы/${copy}`)).toBe(text);
    expect((await ws.names('B/Рукопись/00 Не разобранное')).length).toBe(4);
  });

  it('imports a single sheet into a chapter without a stack', async () => {
    const store = await open();
    const book = await store.createBook('B');
    const ids = await store.importPlainText('B', 'a.txt', 'short', 'chapter-1');
    expect((await store.loadSheet('B', ids[0]!))!.stackId).toBeNull();
    expect((await store.loadBook(book.id))!.order.byScene).toEqual({ 'chapter-1': ids });
  });

  it('migrates a book of the legacy layout when the home screen lists it, leaving the legacy files', async () => {
    const store = await open();
    const legacyBook = { id: 'legacy-1', folderName: 'Old', title: 'Old', status: 'book', spark: { text: '', writtenAt: 1 }, promise: '', lastPlace: { sceneId: null, sheetId: null, row: 6, col: 10, mode: 'scene' }, createdAt: 1, updatedAt: 1, preview: '', sheetCount: 1 };
    const sheet = sheetWith('legacy words');
    await ws.backend.write('Old/book.json', JSON.stringify(legacyBook));
    await ws.backend.write('Old/manuscript/order.json', JSON.stringify({ byScene: {}, unsorted: [sheet.id] }));
    await ws.backend.write(`Old/manuscript/sheets/${sheet.id}.json`, JSON.stringify(sheet));
    await ws.backend.write('Old/journal.md', '01.05.2024, 12:30:45\nold entry');
    await ws.backend.write('Old/material/n1.json', JSON.stringify({ id: 'n1', kind: 'note', text: 'legacy note', tags: [], nearSceneId: null, createdAt: 1 }));
    store.index.books.push({ id: 'legacy-1', folderName: 'Old', lastOpened: 1 });
    const listed = await store.listForHome();
    expect(listed.map((listing) => listing.book.title)).toEqual(['Old']);
    expect(await ws.backend.exists('Old/book.json')).toBe(true);
    expect(JSON.parse(await ws.disk(`Old/.clattern/sheets/${sheet.id}.json`)).id).toBe(sheet.id);
    const opened = (await store.loadBook('legacy-1'))!;
    expect(opened.order.unsorted).toEqual([sheet.id]);
    expect(opened.journal.entries.map((entry) => entry.text)).toEqual(['old entry']);
    expect(opened.desk.items.map((item) => item.text)).toEqual(['legacy note']);
    expect((await ws.names('Old/Рукопись/00 Не разобранное'))).toEqual([`01 ${sheet.id.slice(0, 8)}.md`]);
    expect(errors).toEqual([]);
  });

  it('lists shelved books apart and sorts by the last opening, newest first', async () => {
    const store = await open();
    const a = await store.createBook('A');
    const b = await store.createBook('B');
    const c = await store.createBook('C');
    await store.setShelved(b.id, true);
    await store.saveBook(a, false);
    expect((await store.listForHome()).map((listing) => listing.book.title)).toEqual(['A', 'C']);
    expect((await store.listShelved()).map((listing) => listing.book.title)).toEqual(['B']);
    await store.setShelved(b.id, false);
    expect((await store.loadBookMeta(b.id))!.status).toBe('book');
    expect(c.status).toBe('book');
  });

  it('reports a book whose record cannot be read and leaves it out of the listing', async () => {
    const first = await open();
    const a = await first.createBook('A');
    first.close();
    // damaged while no program held the workspace: the next start reads it
    await ws.backend.write('A/.clattern/project.json', '{broken');
    const store = await open();
    expect(await store.listForHome()).toEqual([]);
    expect(errors).toHaveLength(1);
    expect(errors[0]).toMatchObject({ name: 'PersistError', path: 'A/.clattern/project.json', message: 'file is corrupt and is not valid JSON' });
    await expect(store.loadBook(a.id)).rejects.toMatchObject({ path: 'A/.clattern/project.json' });
  });

  it('keeps the author and contact lines of a book, reads a record without them as before, and refuses an author that is not text', async () => {
    const store = await open();
    const a = await store.createBook('A');
    expect(Object.keys(a)).not.toContain('author');
    await store.saveBook({ ...a, author: 'Anna Karenina Smith', contact: '12 Quay Street\nanna@example.org' });
    const back = (await store.loadBook(a.id))!;
    expect([back.book.author, back.book.contact]).toEqual(['Anna Karenina Smith', '12 Quay Street\nanna@example.org']);
    store.close();
    const record = JSON.parse(await ws.disk('A/.clattern/project.json'));
    await ws.backend.write('A/.clattern/project.json', JSON.stringify({ ...record, author: 7 }));
    const again = await open();
    await expect(again.loadBook(a.id)).rejects.toMatchObject({ path: 'A/.clattern/project.json' });
  });

  it.each([
    ['a query of spaces', '   ', 0],
    ['a word found in 50 places', 'needle', 40],
  ])('search with %s', async (_label, query, count) => {
    const store = await open();
    const book = await store.createBook('Haystack');
    for (let i = 0; i < 50; i++) await store.saveSheet('Haystack', sheetWith(`hay needle ${i}`));
    const opened = (await store.loadBook(book.id))!;
    const all = await Promise.all((await ws.names('Haystack/.clattern/sheets')).map((name) => name.replace('.json', '')));
    await store.saveOrder('Haystack', { ...opened.order, unsorted: all }, false);
    const hits = await store.search(query);
    expect(hits).toHaveLength(count);
    if (count > 0) {
      expect(hits[0]).toMatchObject({ bookTitle: 'Haystack', kind: 'sheet', label: 'Sheet' });
      expect(hits[0]!.snippet).toMatch(/^hay needle \d+$/);
      expect('sceneId' in hits[0]!).toBe(false);
    }
  });

  it('search looks into every book without taking the automatic save away from the open one', async () => {
    const store = await open();
    const a = await store.createBook('Open book');
    await store.createBook('Other book');
    await store.loadBook(a.id);
    expect(await store.search('nothing matches this')).toEqual([]);
    expect(store.activeBookFolder).toBe('Open book');
  });

  it('search finds the spark, desk notes, parts and chapters, in that order', async () => {
    const store = await open();
    const book = await store.createBook('Spark');
    book.title = '';
    book.spark.text = 'A river story';
    await store.saveBook(book, false);
    const opened = (await store.loadBook(book.id))!;
    const note = { id: 'n', kind: 'sticker' as const, x: 0, y: 0, rotation: 0, color: '#f5e6a8', text: 'river notes', tags: [], nearSceneId: null, sheetId: null, createdAt: 1 };
    await store.saveDesk(book.folderName, { ...opened.desk, items: [note] }, false);
    await store.saveStructure(book.folderName, [
      { id: 'p', kind: 'part', title: 'River part', intent: '', change: '', parentId: null, order: 0 },
      { id: 'c', kind: 'scene', title: 'River chapter', intent: '', change: '', parentId: 'p', order: 1 },
    ], false);
    const hits = await store.search('  RIVER ');
    expect(hits.map((hit) => [hit.kind, hit.label, hit.bookTitle, hit.sceneId])).toEqual([
      ['spark', 'Title page', 'A river story', undefined],
      ['note', 'Desk', 'Untitled', undefined],
      ['scene', 'Part', 'Untitled', undefined],
      ['scene', 'Scene', 'Untitled', 'c'],
    ]);
  }, 20_000);

  it('leaves entries of the index that name no book out, keeping the file as it was and telling the writer', async () => {
    const first = await open();
    const book = await first.createBook('Kept');
    const text = JSON.stringify({ format: 5, books: [null, { id: book.id, folderName: 'Kept', lastOpened: 1 }, { id: 'x', folderName: '../outside', lastOpened: 2 }], lastBookId: 'x' });
    await ws.backend.write('library.json', text);
    errors.length = 0;
    const store = await open();
    expect((await store.listForHome()).map((listing) => listing.book.title)).toEqual(['Kept']);
    expect(store.index.lastBookId).toBeNull();
    expect(errors).toHaveLength(1);
    expect(errors[0]).toMatchObject({ path: 'library.json' });
    const kept = (await ws.names('_Архив')).filter((name) => name.startsWith('library.json-'));
    expect(await ws.disk(`_Архив/${kept[0]}`)).toBe(text);
  });

  it('takes a whole temporary copy over a record cut off by a crash, and reports the unfinished save', async () => {
    const store = await open();
    const book = await store.createBook('Crashed');
    const record = await ws.disk('Crashed/.clattern/project.json');
    await ws.backend.write('Crashed/.clattern/project.json', record.slice(0, 20));
    await ws.backend.write('Crashed/.clattern/project.json.tmp', record);
    // a copy beside a sound file is only moved to the trash
    await ws.backend.write('Crashed/.clattern/desk.json.tmp', '{"items": [');
    errors.length = 0;
    const again = await open();
    // the library lists it, so that it can be opened at all
    expect((await again.listForHome()).map((listing) => listing.book.title)).toEqual(['Crashed']);
    const opened = await again.loadBook(book.id);
    expect(opened?.book.title).toBe('Crashed');
    expect(errors).toMatchObject([{ kind: 'interrupted-save', folder: 'Crashed', steps: [{ path: 'Crashed/.clattern/project.json' }] }]);
    expect(await ws.disk('Crashed/.clattern/project.json')).toBe(record);
    expect((await ws.names('Crashed/.clattern')).filter((name) => name.endsWith('.tmp'))).toEqual([]);
    const trash = await ws.names('Crashed/Корзина');
    expect(trash.some((name) => name.endsWith('project.json'))).toBe(true);
    expect(trash.some((name) => name.endsWith('desk.json.tmp'))).toBe(true);
  });

  it('settles copies named as the host names them beside the index, the mirror, the revisions and the records', async () => {
    const store = await open();
    const book = await store.createBook('Copies');
    store.close();
    const index = await ws.disk('library.json');
    await ws.backend.write('library.json', index.slice(0, 10));
    await ws.backend.write('library.json.ab12cd34.tmp', index);
    await ws.backend.write('library.json.zz99yy88.tmp', '{"format": 5, "bo');
    const strays = ['Copies/README.md.ab12cd34.tmp', 'Copies/Рукопись/00 Не разобранное/01 1a2b3c4d.md.0a1b2c3d.tmp', 'Copies/.clattern/revisions/s1/r1.json.9f8e7d6c.tmp'];
    for (const path of strays) {
      await ws.backend.mkdir(path.slice(0, path.lastIndexOf('/')));
      await ws.backend.write(path, 'a copy cut off');
    }
    // a file of the writer's own that only looks like a copy stays where it is
    await ws.backend.write('Copies/plan.tmp', 'mine');
    const desk = await ws.disk('Copies/.clattern/desk.json');
    await ws.backend.write('Copies/.clattern/desk.json', desk.slice(0, 5));
    await ws.backend.write('Copies/.clattern/desk.json.1a2b3c4d.tmp', desk);
    errors.length = 0;
    const again = await open();
    expect(await ws.disk('library.json')).toBe(index);
    expect((await ws.names('')).filter((name) => name.endsWith('.tmp'))).toEqual([]);
    expect((await ws.names('_Архив')).filter((name) => name.startsWith('library.json-'))).toHaveLength(2);
    await again.loadBook(book.id);
    expect(errors).toContainEqual(expect.objectContaining({ kind: 'interrupted-save', folder: 'Copies' }));
    expect(await ws.disk('Copies/.clattern/desk.json')).toBe(desk);
    for (const path of strays) expect(await ws.backend.exists(path)).toBe(false);
    expect(await ws.disk('Copies/plan.tmp')).toBe('mine');
    const trash = await ws.names('Copies/Корзина');
    expect(trash.filter((name) => name.endsWith('.tmp'))).toHaveLength(strays.length);
  });

  it('keeps every line of an operations log whose last line was cut off, and appends after it', async () => {
    const store = await open();
    await store.createBook('Logged');
    store.close();
    const log = 'Logged/.clattern/history/ops.jsonl';
    const lines = (await ws.disk(log)).split('\n').filter((line) => line !== '');
    await ws.backend.write(log, `${lines.join('\n')}\n{"at":1,"kind":"js`);
    const again = await open();
    await again.saveStructure('Logged', [], false);
    const after = (await ws.disk(log)).split('\n');
    expect(after.slice(0, lines.length)).toEqual(lines);
    expect(after[lines.length]).toBe('{"at":1,"kind":"js');
    expect(JSON.parse(after[lines.length + 1]!)).toMatchObject({ kind: 'json', path: 'Logged/.clattern/structure.json' });
  });
});

describe('saving the open book', () => {
  const ws = useTestWorkspace();

  it.each([
    { name: 'with the sheet in the machine', live: true, automatic: false },
    { name: 'automatically, with the sheet in the machine', live: true, automatic: true },
    { name: 'without a sheet in the machine', live: false, automatic: false },
  ])('writes each record once, $name', async ({ live, automatic }) => {
    const store = await LibraryStore.openWith(ws.backend, () => undefined, { focusTarget: null });
    const book = await store.createBook('Once');
    const open = (await store.loadBook(book.id))!;
    const sheet = sheetWith('typed in the machine');
    await store.saveSheet('Once', sheet);
    const before = (await ws.disk('Once/.clattern/history/ops.jsonl')).trimEnd().split('\n').length;
    await store.saveOpenBook({ bookToSave: () => open, liveSheet: async () => (live ? { record: sheetWith('typed in the machine and more', sheet) } : null) }, { automatic });
    const written = (await ws.disk('Once/.clattern/history/ops.jsonl'))
      .trimEnd()
      .split('\n')
      .slice(before)
      .map((line) => JSON.parse(line).path.replace('Once/.clattern/', ''));
    const times = (path: string) => written.filter((each: string) => each === path).length;
    for (const record of ['project.json', 'structure.json', 'order.json', 'desk.json', 'journal.json']) expect(times(record), record).toBe(1);
    expect(times(`sheets/${sheet.id}.json`)).toBe(live ? 1 : 0);
    store.close();
  });
});
