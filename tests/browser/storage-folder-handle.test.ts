// The folder-handle backend and the browser side of workspace access, in headless
// Chromium against real directories of the origin's private file system.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium, openFixture } from '../support/browser';
import type { StorageTestApi } from '../../ui/storage/test-support/browser-fixture';

let browser: Browser;
let page: Page;

declare global {
  interface Window {
    storageTest: StorageTestApi;
  }
}

beforeAll(async () => {
  browser = await launchChromium();
  ({ page } = await openFixture(browser, 'ui/storage/test-support/browser-fixture.ts', 'storageTest'));
});

afterAll(async () => {
  await browser?.close();
});

describe('FolderHandleBackend', () => {
  it('writes, reads, overwrites, lists and removes real files', async () => {
    const result = await page.evaluate(async () => {
      const t = window.storageTest;
      const fs = new t.FolderHandleBackend(await t.freshFolder());
      await fs.write('Book/.clattern/sheets/x.json', 'a long first text');
      await fs.write('Book/.clattern/sheets/x.json', 'short');
      for (const name of ['b', 'A', 'a']) await fs.write(`L/${name}`, name);
      await fs.mkdir('L/deep/er');
      const listing = await fs.list('L');
      const read = await fs.read('Book/.clattern/sheets/x.json');
      const exists = [await fs.exists(''), await fs.exists('Book/.clattern'), await fs.exists('Book/missing/x'), await fs.exists('L/deep/er')];
      await fs.remove('Book');
      return { read, listing, exists, gone: await fs.exists('Book') };
    });
    expect(result.read).toBe('short');
    expect(result.listing.map((entry) => entry.name)).toEqual(['a', 'A', 'b', 'deep'].sort((x, y) => x.localeCompare(y)));
    expect(result.listing.find((entry) => entry.name === 'deep')!.is_dir).toBe(true);
    expect(result.listing.at(-1)!.name).toBe('deep');
    expect(result.exists).toEqual([true, true, false, true]);
    expect(result.gone).toBe(false);
  });

  it('appends to the end of a file, creating it and its folders when missing', async () => {
    const text = await page.evaluate(async () => {
      const t = window.storageTest;
      const fs = new t.FolderHandleBackend(await t.freshFolder());
      await fs.append('Book/.clattern/history/ops.jsonl', 'one\n');
      await Promise.all([fs.append('Book/.clattern/history/ops.jsonl', 'two\n'), fs.append('Book/.clattern/history/ops.jsonl', 'three\n')]);
      return fs.read('Book/.clattern/history/ops.jsonl');
    });
    expect(text).toBe('one\ntwo\nthree\n');
  });

  it.each([
    ['read', 'cannot read directory'],
    ['write', 'cannot write directory'],
    ['remove', 'cannot remove root'],
  ])('refuses to %s the root', async (operation, message) => {
    const error = await page.evaluate(async (op) => {
      const t = window.storageTest;
      const fs = new t.FolderHandleBackend(await t.freshFolder());
      try {
        if (op === 'read') await fs.read('');
        if (op === 'write') await fs.write('', 'x');
        if (op === 'remove') await fs.remove('/');
        return null;
      } catch (failure) {
        return t.described(failure);
      }
    }, operation);
    expect(error).toMatchObject({ name: 'Error', message });
  });

  it('renames a top-level folder that cannot move itself by copying it file by file, and a file by copying its text', async () => {
    const result = await page.evaluate(async () => {
      const t = window.storageTest;
      const folder = await t.freshFolder();
      const fs = new t.FolderHandleBackend(folder);
      await fs.write('Old/.clattern/project.json', '{"id":1}');
      await fs.write('Old/Рукопись/01 x.md', 'text');
      // the browser's own move lives on a prototype; take it away to reach the copying path
      let proto = Object.getPrototypeOf(await folder.getDirectoryHandle('Old')) as { move?: unknown } | null;
      while (proto && !Object.prototype.hasOwnProperty.call(proto, 'move')) proto = Object.getPrototypeOf(proto);
      const saved = proto?.move;
      if (proto) delete proto.move;
      try {
        await fs.rename('Old', 'New');
      } finally {
        if (proto) proto.move = saved;
      }
      await fs.rename('New/Рукопись/01 x.md', 'New/moved.md');
      return {
        old: await fs.exists('Old'),
        project: await fs.read('New/.clattern/project.json'),
        moved: await fs.read('New/moved.md'),
        source: await fs.exists('New/Рукопись/01 x.md'),
      };
    });
    expect(result).toEqual({ old: false, project: '{"id":1}', moved: 'text', source: false });
  });

  it('lands writes to one file in call order', async () => {
    const text = await page.evaluate(async () => {
      const t = window.storageTest;
      const fs = new t.FolderHandleBackend(await t.freshFolder());
      const writes = Array.from({ length: 20 }, (_, i) => fs.write('f.txt', `version ${i}`.repeat(20 - i)));
      await Promise.all(writes);
      return fs.read('f.txt');
    });
    expect(text).toBe('version 19');
  });

  it.each([
    ['permission comes back and the retry works', { query: 'prompt', request: 'granted' }, 1, null],
    ['permission comes back but the retry fails too', { query: 'prompt', request: 'granted' }, 2, 'Could not read or write the file. Choose the workspace folder again.'],
    ['permission is refused', { query: 'prompt', request: 'denied' }, 1, 'No access to the workspace folder. Choose it again.'],
    ['the browser will not ask without a click', { query: 'prompt', request: 'throw' }, 1, 'No access to the workspace folder. Choose it again.'],
  ])('when the browser revokes access and %s', async (_label, answers, failures, message) => {
    const result = await page.evaluate(
      async ({ answers, failures }) => {
        const t = window.storageTest;
        const real = await t.freshFolder();
        await new t.FolderHandleBackend(real).write('a.txt', 'kept');
        const fs = new t.FolderHandleBackend(t.guardedHandle(real, answers, { left: failures }));
        try {
          return { text: await fs.read('a.txt') };
        } catch (failure) {
          return { error: t.described(failure) };
        }
      },
      { answers, failures },
    );
    if (message === null) expect(result).toEqual({ text: 'kept' });
    else expect(result.error).toEqual({ name: 'PersistError', message, needsFolder: true, path: 'a.txt' });
  });
});

describe('workspace access in the browser', () => {
  it('asks for a folder until one is remembered, then finds it again after a reload', async () => {
    const before = await page.evaluate(async () => {
      const t = window.storageTest;
      t.useFolderHandle(null);
      try {
        await t.openStorageBackend('Books');
        return null;
      } catch (failure) {
        return t.described(failure);
      }
    });
    expect(before).toEqual({
      name: 'PersistError',
      message: 'Workspace folder is not selected. Choose a folder on disk — books must live in Explorer, not in the browser’s memory.',
      needsFolder: true,
      path: 'Books',
    });
    await page.evaluate(async () => {
      const t = window.storageTest;
      const folder = await t.freshFolder();
      await new t.FolderHandleBackend(folder).write('marker.txt', 'remembered');
      await t.storeHandle(folder);
    });
    await page.reload();
    await page.waitForFunction(() => 'storageTest' in window);
    const after = await page.evaluate(async () => {
      const t = window.storageTest;
      const fs = await t.openStorageBackend('Books');
      return { access: await t.hasFolderAccess(), text: await fs.read('marker.txt') };
    });
    expect(after).toEqual({ access: true, text: 'remembered' });
  });

  it('keeps the workspace settings in local storage and moves legacy records once', async () => {
    const result = await page.evaluate(async () => {
      const t = window.storageTest;
      localStorage.clear();
      await t.writeWorkspaceSettings({ rootPath: 'Books', gitMarkdownExport: true });
      const raw = localStorage.getItem('clattern.workspace.v1');
      const settings = await t.readWorkspaceSettings();
      localStorage.setItem('ws:Books:library.json', '{"format":5,"books":[],"lastBookId":null}');
      localStorage.setItem('ws:Books:B/.clattern/project.json', '{"id":"b"}');
      localStorage.setItem('ws:nocolon', 'ignored');
      const fs = new t.FolderHandleBackend(await t.freshFolder());
      const had = t.hasLegacyRecords();
      const first = await t.migrateLegacyRecords(fs);
      const second = await t.migrateLegacyRecords(fs);
      return { raw, settings, had, first, second, project: await fs.read('B/.clattern/project.json'), kept: localStorage.getItem('ws:Books:library.json') !== null };
    });
    expect(result).toEqual({
      raw: '{"rootPath":"Books","gitMarkdownExport":true}',
      settings: { rootPath: 'Books', gitMarkdownExport: true },
      had: true,
      first: 2,
      second: 0,
      project: '{"id":"b"}',
      kept: true,
    });
  });

  it('explains what is needed when the browser has no folder picker', async () => {
    const error = await page.evaluate(async () => {
      const t = window.storageTest;
      const w = window as unknown as { showDirectoryPicker?: unknown };
      const saved = w.showDirectoryPicker;
      delete w.showDirectoryPicker;
      try {
        await t.chooseWorkspaceFolder();
        return null;
      } catch (failure) {
        return t.described(failure);
      } finally {
        if (saved) w.showDirectoryPicker = saved;
      }
    });
    expect(error).toMatchObject({ name: 'PersistError', needsFolder: false, path: '' });
    expect(error!.message).toBe(
      'Need a Chromium browser with folder access (File System Access). Open http://localhost:4173 in Chrome/Edge (not the editor’s embedded tab).',
    );
  });

  it('runs the library store on a real directory handle', async () => {
    const result = await page.evaluate(async () => {
      const t = window.storageTest;
      const folder = await t.freshFolder();
      const fs = new t.FolderHandleBackend(folder);
      const errors: unknown[] = [];
      const store = await t.LibraryStore.openWith(fs, (error) => errors.push(error), { focusTarget: null });
      const book = await store.createBook('Browser book');
      const ids = await store.importPlainText('Browser book', 'pages.txt', 'first words\nsecond line', null);
      const renamed = await store.renameBookFolder(book, 'Renamed book');
      const open = await store.loadBook(book.id);
      const sheet = await store.loadSheet('Renamed book', ids[0]!);
      const names = (await fs.list('Renamed book/Рукопись/00 Не разобранное')).map((entry) => entry.name);
      store.close();
      return { folder: renamed.folderName, unsorted: open!.order.unsorted.length, text: t.textOfSheet(sheet).trim(), names, errors: errors.length };
    });
    expect(result.folder).toBe('Renamed book');
    expect(result.unsorted).toBe(1);
    expect(result.text).toBe('first words\n          second line');
    expect(result.names).toHaveLength(1);
    expect(result.errors).toBe(0);
  });
});
