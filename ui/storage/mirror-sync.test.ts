import { describe, expect, it } from 'vitest';
import type { OpenBook, SheetRecord } from '../model';
import { contentHash } from './hashing';
import { LibraryStore } from './library-store';
import { textOfSheet } from './mirror-format';
import { paginateText } from './text-layout';
import { useTestWorkspace } from './test-support/workspace';

const UNSORTED = 'Book/Рукопись/00 Не разобранное';

function sheetWith(id: string, text: string): SheetRecord {
  return { id, createdAt: 1, completedAt: 2, sheet: paginateText(text)[0]!.toJSON() as unknown as SheetRecord['sheet'], machine: null, sceneId: null, variantOf: null, ejectedAt: 2, stackId: null };
}

const ids = ['aaaaaaaa-0000-4000-8000-000000000001', 'bbbbbbbb-0000-4000-8000-000000000002', 'cccccccc-0000-4000-8000-000000000003'];

describe('the Markdown mirror on disk', () => {
  const ws = useTestWorkspace();

  async function bookWithSheets(texts: string[]): Promise<{ store: LibraryStore; open: OpenBook; errors: unknown[] }> {
    const errors: unknown[] = [];
    const store = await LibraryStore.openWith(ws.backend, (error) => errors.push(error), { focusTarget: null });
    const book = await store.createBook('Book');
    for (const [i, text] of texts.entries()) await store.saveSheet('Book', sheetWith(ids[i]!, text));
    const open = (await store.loadBook(book.id))!;
    open.order.unsorted = ids.slice(0, texts.length);
    await store.saveOpenBook({ bookToSave: () => open });
    return { store, open, errors };
  }

  async function reopen(open: OpenBook) {
    const errors: unknown[] = [];
    const store = await LibraryStore.openWith(ws.backend, (error) => errors.push(error), { focusTarget: null });
    const again = (await store.loadBook(open.book.id))!;
    return { store, again, errors };
  }

  it('renumbers Unsorted after the first sheet is removed and moves all three former files to the trash', async () => {
    const { store, open } = await bookWithSheets(['one', 'two', 'three']);
    expect(await ws.names(UNSORTED)).toEqual(['01 aaaaaaaa.md', '02 bbbbbbbb.md', '03 cccccccc.md']);
    open.order.unsorted = ids.slice(1);
    await store.saveOpenBook({ bookToSave: () => open });
    expect(await ws.names(UNSORTED)).toEqual(['01 bbbbbbbb.md', '02 cccccccc.md']);
    const trash = await ws.names('Book/Корзина');
    expect(trash.map((name) => name.replace(/^\d+-/, ''))).toEqual(
      ['01 aaaaaaaa.md', '02 bbbbbbbb.md', '03 cccccccc.md'].map((name) => `Book_Рукопись_00 Не разобранное_${name}`).sort(),
    );
    expect(await ws.disk(`${UNSORTED}/01 bbbbbbbb.md`)).toContain('two');
  });

  it('sweeps the file of a renamed chapter and leaves files it did not make alone when they are not Markdown', async () => {
    const { store, open } = await bookWithSheets([]);
    open.structure = [{ id: 'c1111111-x', kind: 'scene', title: 'First', intent: '', change: '', parentId: null, order: 0 }];
    await store.saveOpenBook({ bookToSave: () => open });
    await ws.backend.write('Book/Рукопись/picture.png', 'not markdown');
    open.structure = [{ ...open.structure[0]!, title: 'Renamed' }];
    await store.saveOpenBook({ bookToSave: () => open });
    expect(await ws.names('Book/Рукопись')).toEqual(['00 Не разобранное', 'Renamed -- c1111111.md', 'picture.png', 'Рукопись целиком.md']);
    expect((await ws.names('Book/Корзина')).map((name) => name.replace(/^\d+-/, ''))).toEqual(['Book_Рукопись_First -- c1111111.md']);
  });

  it('reads an outside edit back into its sheet, keeping the old version as a revision', async () => {
    const { open } = await bookWithSheets(['old words']);
    const file = `${UNSORTED}/01 aaaaaaaa.md`;
    await ws.backend.write(file, (await ws.disk(file)).replace('old words', 'new words\nsecond line'));
    const { store, again, errors } = await reopen(open);
    expect(errors).toEqual([]);
    const sheet = (await store.loadSheet('Book', ids[0]!))!;
    expect(textOfSheet(sheet)).toBe('\n\n\n\n\n\n          new words\n          second line');
    expect(sheet.variantOf).toBe(ids[0]);
    expect(await ws.names(`Book/.clattern/revisions/${ids[0]}`)).toHaveLength(1);
    expect(await ws.backend.exists(`Book/.clattern/conflicts/${ids[0]}.md`)).toBe(false);
    expect(again.order.unsorted).toEqual([ids[0]]);
    // read once: the next opening finds nothing new
    const third = await reopen(open);
    expect(third.errors).toEqual([]);
    expect(await ws.names(`Book/.clattern/revisions/${ids[0]}`)).toHaveLength(1);
  });

  it('matches a file whose front matter was deleted to its sheet by the marker', async () => {
    const { open } = await bookWithSheets(['marked']);
    const file = `${UNSORTED}/01 aaaaaaaa.md`;
    const text = await ws.disk(file);
    await ws.backend.write(file, text.slice(text.indexOf('<!--')).replace('marked', 'still marked'));
    const { store } = await reopen(open);
    expect(textOfSheet(await store.loadSheet('Book', ids[0]!)).trim()).toBe('still marked');
  });

  it('writes a conflict when both sides changed, again at every opening until they agree', async () => {
    const { store, open } = await bookWithSheets(['base text']);
    const file = `${UNSORTED}/01 aaaaaaaa.md`;
    await ws.backend.write(file, (await ws.disk(file)).replace('base text', 'file text'));
    await store.saveSheet('Book', sheetWith(ids[0]!, 'app text'));
    const conflictPath = `Book/.clattern/conflicts/${ids[0]}.md`;
    for (let opening = 0; opening < 2; opening++) {
      const { errors } = await reopen(open);
      expect(errors).toMatchObject([{ kind: 'outside-conflicts', folder: 'Book' }]);
      expect(await ws.disk(conflictPath)).toBe(
        '<!-- conflict: ours vs external -->\n\n## In the app\n\napp text\n\n---\n\n## In the file\n\nfile text\n',
      );
    }
    const log = (await ws.disk('Book/.clattern/history/ops.jsonl')).trim().split('\n').map((line) => JSON.parse(line));
    expect(log.filter((op) => op.kind === 'md-conflict').map((op) => op.path)).toEqual([file, file]);
    await ws.backend.write(file, (await ws.disk(file)).replace('file text', 'app text'));
    const settled = await reopen(open);
    expect(settled.errors).toEqual([]);
    expect(textOfSheet(await settled.store.loadSheet('Book', ids[0]!)).trim()).toBe('app text');
  });

  it('keeps all of a long outside edit: what does not fit follows the sheet on new sheets of its stack', async () => {
    const { open } = await bookWithSheets(['short', 'next sheet']);
    const file = `${UNSORTED}/01 aaaaaaaa.md`;
    const lines = Array.from({ length: 150 }, (_, i) => `edited line ${i + 1}`);
    await ws.backend.write(file, (await ws.disk(file)).replace('short', lines.join('\n')));
    const { store, again } = await reopen(open);
    expect(again.order.unsorted).toHaveLength(4);
    expect(again.order.unsorted[0]).toBe(ids[0]);
    expect(again.order.unsorted[3]).toBe(ids[1]);
    const sheets = await store.loadAllSheets('Book', again.order);
    const text = sheets.slice(0, 3).map((sheet) => textOfSheet(sheet).trim()).join('\n').split('\n').map((line) => line.trim());
    expect(text).toEqual(lines);
    const stack = sheets[0]!.stackId;
    expect(stack).not.toBeNull();
    expect(sheets.slice(0, 3).map((sheet) => sheet.stackId)).toEqual([stack, stack, stack]);
    expect(sheets[3]!.stackId).toBeNull();
  });

  it('keeps an edit made outside while the book is open: the mirror moves it to the trash before rewriting', async () => {
    const { store, open } = await bookWithSheets(['typed']);
    const file = `${UNSORTED}/01 aaaaaaaa.md`;
    const edited = (await ws.disk(file)).replace('typed', 'typed in Obsidian');
    await ws.backend.write(file, edited);
    await ws.backend.write('Book/Титульный лист.md', 'my own title page');
    await store.saveSheet('Book', sheetWith(ids[0]!, 'typed more'));
    await store.saveOpenBook({ bookToSave: () => open });
    expect(await ws.disk(file)).toContain('typed more');
    const trash = await ws.names('Book/Корзина');
    const texts = await Promise.all(trash.map((name) => ws.disk(`Book/Корзина/${name}`)));
    expect(texts.sort()).toEqual([edited, 'my own title page'].sort());
  });

  it('leaves unchanged mirror files untouched and copies Markdown flat for git when asked', async () => {
    const { store, open } = await bookWithSheets(['one']);
    ws.runner.calls.length = 0;
    await store.saveOpenBook({ bookToSave: () => open });
    const mirrorWrites = ws.runner.calls.filter((call) => call.command === 'ws_write' && String(call.args.rel).endsWith('.md'));
    expect(mirrorWrites).toEqual([]);
    expect(await ws.names('Book/Корзина')).toEqual([]);
    store.gitMarkdownExport = true;
    await store.saveOpenBook({ bookToSave: () => open });
    expect(await ws.names('Book/.clattern/git-export')).toEqual(
      ['README.md', 'Титульный лист.md', 'Рукопись__00 Не разобранное__01 aaaaaaaa.md', 'Рукопись__Рукопись целиком.md'].sort(),
    );
    expect(await ws.disk('Book/.clattern/git-export/README.md')).toBe(
      '# Git / Obsidian\n\nCopy *.md from this folder into a repository, or enable Obsidian Git on the book root.\n\nBook root: `Book`\n',
    );
  });

  it('writes journal days and notes and records what it wrote', async () => {
    const { store, open } = await bookWithSheets(['one']);
    open.journal.entries = [{ id: 'j1', createdAt: new Date(2024, 4, 1, 12, 30, 45).getTime(), text: 'entry' }];
    open.desk.items = [
      { id: 'n1234567-x', kind: 'sticker', x: 0, y: 0, rotation: 0, color: '#f5e6a8', text: 'note', tags: [], nearSceneId: null, sheetId: null, createdAt: 1 },
      { id: 'n7654321-x', kind: 'sticker', x: 0, y: 0, rotation: 0, color: '#f5e6a8', text: ' ', tags: [], nearSceneId: null, sheetId: null, createdAt: 1 },
    ];
    await store.saveOpenBook({ bookToSave: () => open });
    expect(await ws.disk('Book/Дневник/2024-05-01.md')).toBe('01.05.2024, 12:30:45\nentry\n');
    expect(await ws.names('Book/Материалы/Заметки')).toEqual(['n1234567.md']);
    const sync = JSON.parse(await ws.disk('Book/.clattern/md-sync.json'));
    expect(Object.keys(sync.paths[`${UNSORTED}/01 aaaaaaaa.md`])).toEqual(['sha256', 'sheetId', 'baseText']);
    expect(sync.paths[`${UNSORTED}/01 aaaaaaaa.md`].baseText).toBe('one');
    expect(Object.keys(sync.paths['Book/README.md'])).toEqual(['sha256', 'baseText']);
  });

  it.each([
    ['the store saves the sheet', async (store: LibraryStore) => store.saveSheet('Book', sheetWith(ids[0]!, 'new words'))],
    [
      'an outside edit of its file is read back when the writer opens the book again',
      async (store: LibraryStore, open: OpenBook) => {
        const file = `${UNSORTED}/01 aaaaaaaa.md`;
        await ws.backend.write(file, (await ws.disk(file)).replace('old words', 'new words'));
        await store.loadBook(open.book.id);
      },
    ],
    [
      // as a sync of the data folder brings it: the record with its checksum entry
      'its record is changed outside and the writer opens the book again',
      async (store: LibraryStore, open: OpenBook) => {
        const path = `Book/.clattern/sheets/${ids[0]}.json`;
        const text = JSON.stringify(sheetWith(ids[0]!, 'new words'));
        await ws.backend.write(path, text);
        const checksums = JSON.parse(await ws.disk('Book/.clattern/checksums.json'));
        checksums.files[path] = await contentHash(text);
        await ws.backend.write('Book/.clattern/checksums.json', JSON.stringify(checksums));
        await store.loadBook(open.book.id);
      },
    ],
  ])('after %s, the mirror, search and statistics of the same store show the new text', async (_label, change) => {
    const { store, open } = await bookWithSheets(['old words', 'other words']);
    await store.loadAllSheets('Book', open.order);
    expect(await store.search('old words')).toHaveLength(1);
    await change(store, open);
    await store.saveOpenBook({ bookToSave: () => open });
    const file = await ws.disk(`${UNSORTED}/01 aaaaaaaa.md`);
    expect([file.includes('new words'), file.includes('old words')]).toEqual([true, false]);
    expect(await ws.disk('Book/Рукопись/Рукопись целиком.md')).not.toContain('old words');
    expect(await store.search('old words')).toEqual([]);
    expect((await store.search('new words')).map((hit) => hit.snippet)).toEqual(['new words']);
    await store.refreshBookStats(open.book, open.order);
    expect(open.book.preview).toMatch(/^new words\s+other words$/);
  });

  it('keeps the mirror and its index in step when saves of one book run at once', async () => {
    const { store, open } = await bookWithSheets(['one', 'two', 'three']);
    await Promise.all([
      ...ids.map((id, i) => store.saveSheet('Book', sheetWith(id, `changed ${i}`), true)),
      store.saveOpenBook({ bookToSave: () => open }),
      store.writeMirrors('Book'),
    ]);
    const { errors } = await reopen(open);
    expect(errors).toEqual([]);
    for (const [i, id] of ids.entries()) {
      expect(await ws.names(`Book/.clattern/revisions/${id}`)).toHaveLength(1);
      expect(await ws.disk(`${UNSORTED}/0${i + 1} ${id.slice(0, 8)}.md`)).toContain(`changed ${i}`);
    }
  });

  describe('files damaged or edited outside', () => {
    const file = `${UNSORTED}/01 aaaaaaaa.md`;

    it.each([
      ['emptied', () => ''],
      ['cut short by a sync tool', (text: string) => text.replace('first words and the rest', 'first words') + '\n'],
    ])('a mirror file %s is a conflict and never wipes the sheet', async (_label, damage) => {
      const { open } = await bookWithSheets(['first words and the rest']);
      await ws.backend.write(file, damage(await ws.disk(file)));
      const { store, errors } = await reopen(open);
      expect(errors).toMatchObject([{ kind: 'outside-conflicts', folder: 'Book', message: expect.stringMatching(/^1 Markdown file of “Book” was changed outside/) }]);
      expect(textOfSheet(await store.loadSheet('Book', ids[0]!)).trim()).toBe('first words and the rest');
      expect(await ws.disk(`Book/.clattern/conflicts/${ids[0]}.md`)).toContain('first words and the rest');
    });

    it('takes a write of its own that was cut off for no edit at all', async () => {
      const { open } = await bookWithSheets(['first words and the rest']);
      const whole = await ws.disk(file);
      await ws.backend.write(file, whole.slice(0, whole.indexOf('and the')));
      const { store, errors } = await reopen(open);
      expect(errors).toEqual([]);
      expect(textOfSheet(await store.loadSheet('Book', ids[0]!)).trim()).toBe('first words and the rest');
      await store.writeMirrors('Book');
      expect(await ws.disk(file)).toBe(whole);
    });

    it('keeps a comment the writer typed through the round trip, so a one-word edit is no conflict', async () => {
      const { open } = await bookWithSheets(['a note <!-- for later --> stays']);
      await ws.backend.write(file, (await ws.disk(file)).replace('stays', 'remains'));
      const { store, errors } = await reopen(open);
      expect(errors).toEqual([]);
      expect(textOfSheet(await store.loadSheet('Book', ids[0]!)).trim()).toBe('a note <!-- for later --> remains');
    });

    it('ignores a marker whose id leads out of the book', async () => {
      const { open } = await bookWithSheets(['words']);
      await ws.backend.write(file, (await ws.disk(file)).replace(`id="${ids[0]}"`, 'id="../../../library"').replace('words', 'new words'));
      const { store, errors } = await reopen(open);
      expect(errors).toEqual([]);
      expect(textOfSheet(await store.loadSheet('Book', ids[0]!)).trim()).toBe('new words');
      expect(JSON.parse(await ws.disk('library.json')).books).toHaveLength(1);
    });
  });
});
