// The whole program in headless Chromium on a real folder (the origin's private file
// system): first start, a book made, two sheets typed and filed, the book left and
// found again after a restart; saving before the page goes; and what the writer sees
// when the folder's files are bad or another window holds the folder.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium, openPage } from '../support/browser';
import { clickPanel, machineText, openApp, readWorkspaceFile, seedWorkspace, sheetTexts, typeOnMachine, workspaceFolderTexts, writeWorkspaceFile } from './app-support';

let browser: Browser;

beforeAll(async () => {
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
});

let folders = 0;
const freshFolder = () => `books-${Date.now()}-${folders++}`;

async function chooseFolder(page: Page): Promise<void> {
  await page.getByText('Where should your books live?').waitFor();
  await page.getByRole('button', { name: 'Choose folder…' }).click();
  await page.getByRole('button', { name: 'Continue' }).click();
  await page.getByText('What shall we type today?').waitFor();
}

async function createBook(page: Page, title: string): Promise<void> {
  await page.keyboard.press('Control+n');
  await page.getByRole('textbox', { name: 'Book title' }).fill(title);
  await page.getByRole('button', { name: 'Create' }).click();
  await page.getByRole('button', { name: 'To the typewriter' }).waitFor();
}

async function toTypewriter(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'To the typewriter' }).click();
  await page.waitForFunction(() => document.body.classList.contains('typewriter-screen'));
}

const statusText = (page: Page) =>
  page.evaluate(() => [document.querySelector('.tw-status'), document.querySelector('.status-strip')].map((node) => (node as HTMLElement | null)?.hidden ? '' : node?.textContent ?? '').join('|'));

describe('a writer in the browser', () => {
  it('chooses a folder, makes a book, types two sheets, sets them aside and finds them after a restart', async () => {
    const folder = freshFolder();
    const { context, page } = await openApp(browser, folder);
    const go = page.getByRole('button', { name: 'Continue' });
    await page.getByText('No folder selected').waitFor();
    expect(await go.isDisabled()).toBe(true);
    await chooseFolder(page);
    expect(await page.getByText('0 manuscripts in the library · 0 sheets').count()).toBe(1);

    await createBook(page, 'The Lighthouse');
    await toTypewriter(page);
    expect(await statusText(page)).toContain('Eject — the sheet goes to Unsorted. Set aside — the same.');
    // the automatic save that entering starts does not put "Saved" over it before it was read
    await page.waitForTimeout(3000);
    expect(await page.locator('.tw-status').textContent()).toBe('Eject — the sheet goes to Unsorted. Set aside — the same.');
    await typeOnMachine(page, 'First sheet of the keeper');
    await clickPanel(page, 'eject');
    await page.waitForFunction(() => document.querySelectorAll('.paper-glyphs .glyph').length === 0);
    await typeOnMachine(page, 'Second sheet\nof the lamp');
    await clickPanel(page, 'leave');
    await page.waitForFunction(() => !document.body.classList.contains('typewriter-screen'));
    expect(await page.locator('.book-top__title').inputValue()).toBe('The Lighthouse');

    // both sheets are in Unsorted, on disk
    const order = JSON.parse((await readWorkspaceFile(page, folder, 'The Lighthouse/.clattern/order.json'))!) as { unsorted: string[] };
    expect(order.unsorted).toHaveLength(2);
    expect((await sheetTexts(page, folder, 'The Lighthouse')).sort()).toEqual(['First sheet of the keeper', 'Second sheet\nof the lamp']);

    await page.keyboard.press('Escape');
    await page.getByText('What shall we type today?').waitFor();
    expect(await page.getByText('1 manuscript in the library · 2 sheets').count()).toBe(1);

    // a restart: the page is opened again on the remembered folder
    await page.close();
    const again = await openApp(browser, folder, context);
    await again.page.getByText('Continue typing').waitFor();
    await again.page.getByRole('button', { name: 'To the typewriter' }).click();
    await again.page.waitForFunction(() => document.body.classList.contains('typewriter-screen'));
    await again.page.waitForFunction(() => document.querySelectorAll('.paper-glyphs .glyph').length > 0);
    expect(await machineText(again.page)).toBe('Second sheet\nof the lamp');

    // and search finds the first sheet's words
    await again.page.keyboard.press('Control+k');
    await again.page.getByPlaceholder('Find a spark, note, scene, or text…').fill('keeper');
    await again.page.getByRole('button', { name: /The Lighthouse Sheet · First sheet of the keeper/ }).waitFor();
    await context.close();
  });

  it('saves the sheet in the machine when asked before the page goes, and finds it on the next start', async () => {
    const folder = freshFolder();
    const { context, page } = await openApp(browser, folder);
    await chooseFolder(page);
    await createBook(page, 'Notes');
    await toTypewriter(page);
    await typeOnMachine(page, 'Typed just before closing');
    expect(await page.evaluate(() => window.folioloomBeforeClose!())).toBe(true);
    expect(await sheetTexts(page, folder, 'Notes')).toEqual(['Typed just before closing']);
    expect(await readWorkspaceFile(page, folder, '.folioloom-lock.json')).toBeNull();
    await page.close();
    const again = await openApp(browser, folder, context);
    await again.page.getByRole('button', { name: 'To the typewriter' }).click();
    await again.page.waitForFunction(() => document.querySelectorAll('.paper-glyphs .glyph').length > 0);
    expect(await machineText(again.page)).toBe('Typed just before closing');
    await context.close();
  });

  it.each([
    ['3 s after the last key', 'paused'],
    ['in the middle of typing', 'typing'],
  ])('keeps what was typed when the page crashes %s', async (_label, when) => {
    const folder = freshFolder();
    const { context, page } = await openApp(browser, folder);
    await chooseFolder(page);
    await createBook(page, 'Crashed');
    await toTypewriter(page);
    let kept: string;
    if (when === 'paused') {
      await typeOnMachine(page, 'Three seconds before');
      await page.waitForTimeout(3000);
      kept = 'Three seconds before';
    } else {
      await typeOnMachine(page, 'paused ');
      await page.waitForTimeout(2000);
      const typing = page.keyboard.type('abcdefghijklmnopqrstuvwxyz'.repeat(6), { delay: 90 }).catch(() => undefined);
      await page.waitForTimeout(2500);
      // what the sheet showed a second and more before the crash must all be on disk after
      // it: the keystroke log holds what no save has reached yet
      kept = await machineText(page);
      expect(kept.length).toBeGreaterThan('paused '.length);
      await page.waitForTimeout(1200);
      void typing;
    }
    // the renderer dies as in a crash: no unload, no last save
    const cdp = await context.newCDPSession(page);
    const crashed = new Promise((resolve) => page.once('crash', resolve));
    void cdp.send('Page.crash').catch(() => undefined);
    await crashed;
    const again = await openApp(browser, folder, context);
    await again.page.getByRole('button', { name: 'To the typewriter' }).waitFor({ timeout: 20_000 });
    if (when === 'paused') expect((await sheetTexts(again.page, folder, 'Crashed'))[0]?.startsWith(kept)).toBe(true);
    // a log left by the crash is replayed as the book opens
    await toTypewriter(again.page);
    expect((await machineText(again.page)).startsWith(kept)).toBe(true);
    await expect.poll(async () => (await sheetTexts(again.page, folder, 'Crashed'))[0]?.startsWith(kept) ?? false).toBe(true);
    await context.close();
  });

  it('tells in the new-book box why an empty title makes no book, and files the written sheet when Insert puts a blank one in', async () => {
    const folder = freshFolder();
    const { context, page } = await openApp(browser, folder);
    await chooseFolder(page);
    await page.keyboard.press('Control+n');
    await page.getByRole('button', { name: 'Create' }).click();
    expect(await page.locator('.ol-new-book .ol-field-error').textContent()).toBe('Enter a book title.');
    await page.keyboard.press('Escape');
    await createBook(page, 'Drafts');
    await toTypewriter(page);
    await typeOnMachine(page, 'Kept, not replaced');
    await clickPanel(page, 'insert');
    await page.waitForFunction(() => document.querySelectorAll('.paper-glyphs .glyph').length === 0);
    // the sheet is filed by the next save, later on a busy machine
    const unsorted = async () => (JSON.parse((await readWorkspaceFile(page, folder, 'Drafts/.clattern/order.json'))!) as { unsorted: string[] }).unsorted;
    await expect.poll(unsorted, { timeout: 20_000 }).toHaveLength(1);
    expect(await sheetTexts(page, folder, 'Drafts')).toContain('Kept, not replaced');
    await context.close();
  });
});

describe('sheet summaries', () => {
  it('are written in the background, while the library shows, for books that have none', async () => {
    const folder = freshFolder();
    const { context, page } = await openPage(browser, '/__blank');
    await seedWorkspace(page, folder, [
      { title: 'Alpha', sheets: [['alpha words']] },
      { title: 'Beta', sheets: [['beta words'], ['more of beta']] },
    ]);
    await page.goto('http://localhost:4173/');
    await page.getByText('What shall we type today?').waitFor();
    const summaries = () => Promise.all(['Alpha', 'Beta'].map((book) => readWorkspaceFile(page, folder, `${book}/.clattern/sheet-summary.json`)));
    await expect.poll(async () => (await summaries()).every(Boolean), { timeout: 20_000 }).toBe(true);
    const texts = (await summaries()).map((text) => Object.values((JSON.parse(text!) as { sheets: Record<string, { text: string }> }).sheets).map((sheet) => sheet.text.trim()).sort());
    expect(texts).toEqual([['alpha words'], ['beta words', 'more of beta']]);
    await context.close();
  });
});

describe('revisions of the sheet in the machine', () => {
  it('are kept once for a stretch of typing, however many automatic saves it takes', async () => {
    const folder = freshFolder();
    const { context, page } = await openPage(browser, '/__blank');
    await seedWorkspace(page, folder, [{ title: 'Typing' }]);
    await page.goto('http://localhost:4173/');
    await toTypewriter(page);
    // each piece waits for an automatic save (a second after the last key) before the next
    for (const [piece, onDisk] of [['one', 'one'], [' two', 'one two'], [' three', 'one two three']] as const) {
      await typeOnMachine(page, piece);
      await expect.poll(() => sheetTexts(page, folder, 'Typing'), { timeout: 15_000 }).toEqual([onDisk]);
    }
    const revisions = await page.evaluate(async (name) => {
      const root = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
      const folders = await (await (await root.getDirectoryHandle('Typing')).getDirectoryHandle('.clattern')).getDirectoryHandle('revisions');
      let count = 0;
      for await (const sheet of (folders as unknown as { values(): AsyncIterable<FileSystemDirectoryHandle> }).values()) {
        for await (const _file of (sheet as unknown as { values(): AsyncIterable<FileSystemHandle> }).values()) count++;
      }
      return count;
    }, folder);
    // the blank sheet the stretch began with; none of the moments between
    expect(revisions).toBe(1);
    await context.close();
  });
});

describe('bad folders and a second window', () => {
  it.each([
    { file: 'library.json', contents: '{"format": 5, "books": [', message: 'file is corrupt and is not valid JSON' },
    { file: 'library.json', contents: '{"format": 5}', message: 'library.json is corrupt: no book list' },
  ])('shows the overlay for $message and leaves $file as it was', async ({ file, contents, message }) => {
    const folder = freshFolder();
    const { context, page } = await openApp(browser, folder);
    await chooseFolder(page);
    await writeWorkspaceFile(page, folder, file, contents);
    await page.reload();
    await page.getByText('Could not save or read').waitFor();
    expect(await page.locator('.storage-error__message').textContent()).toBe(message);
    expect(await page.locator('.storage-error__path').textContent()).toBe(file);
    expect(await page.getByText('Text in memory is kept. Fix folder access and try again.').count()).toBe(1);
    await page.getByRole('button', { name: 'OK', exact: true }).click();
    await page.getByText('Where should your books live?').waitFor();
    expect(await readWorkspaceFile(page, folder, file)).toBe(contents);
    await context.close();
  });

  it('tells of a book record that is corrupt and keeps its text aside instead of writing over it', async () => {
    const folder = freshFolder();
    const { context, page } = await openApp(browser, folder);
    await chooseFolder(page);
    await createBook(page, 'Broken');
    await page.keyboard.press('Escape');
    await page.getByText('What shall we type today?').waitFor();
    await writeWorkspaceFile(page, folder, 'Broken/.clattern/structure.json', '[{"id": ');
    await page.locator('.lib-folder').first().click();
    await page.getByText('A damaged file was set aside').waitFor();
    expect(await page.locator('.storage-error__path').textContent()).toBe('Broken/.clattern/structure.json');
    expect(await page.locator('.storage-error__step').textContent()).toMatch(/^File is corrupt and is not valid JSON: moved to Broken\/Корзина; the book opened without parts and chapters\.$/);
    expect(await page.locator('.storage-error').textContent()).toContain('Корзина');
    await page.getByRole('button', { name: 'OK', exact: true }).click();
    // The damaged outline went to the book's trash before anything took its place.
    expect(await workspaceFolderTexts(page, folder, 'Broken/Корзина')).toContain('[{"id": ');
    await context.close();
  });

  it('shows the overlay when a book cannot be made, and opens nothing', async () => {
    const folder = freshFolder();
    const { context, page } = await openApp(browser, folder);
    await chooseFolder(page);
    // a file where the book's folder would go
    await writeWorkspaceFile(page, folder, 'Blocked', 'a file of the writer');
    await page.keyboard.press('Control+n');
    await page.getByRole('textbox', { name: 'Book title' }).fill('Blocked');
    await page.getByRole('button', { name: 'Create' }).click();
    await page.getByText('Could not save or read').waitFor();
    await page.getByRole('button', { name: 'OK', exact: true }).click();
    expect(await page.getByText('What shall we type today?').count()).toBe(1);
    expect(await readWorkspaceFile(page, folder, 'Blocked')).toBe('a file of the writer');
    await context.close();
  });

  it('keeps the text in the machine when the folder is deleted while typing, and says so', async () => {
    const folder = freshFolder();
    const { context, page } = await openApp(browser, folder);
    await chooseFolder(page);
    await createBook(page, 'Gone');
    await toTypewriter(page);
    // a file being written at that moment holds the folder: the removal is tried again, as a person would
    await page.evaluate(async (name) => {
      for (let attempt = 0; ; attempt++) {
        try {
          return await (await navigator.storage.getDirectory()).removeEntry(name, { recursive: true });
        } catch (failure) {
          if (attempt > 50) throw failure;
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
      }
    }, folder);
    await typeOnMachine(page, 'Still here');
    await page.getByText('Could not save or read').waitFor({ timeout: 10_000 });
    expect(await page.locator('.storage-error__message').textContent()).toBe(
      'The workspace folder is not there any more: it was moved or deleted, or its drive is not connected.',
    );
    expect(await page.getByRole('button', { name: 'Choose folder again\u2026' }).count()).toBe(1);
    await page.getByRole('button', { name: 'OK', exact: true }).click();
    expect(await machineText(page)).toBe('Still here');
    await context.close();
  });

  it('refuses a second window on the same folder while the first one works in it', async () => {
    const folder = freshFolder();
    const first = await openApp(browser, folder);
    await chooseFolder(first.page);
    const second = await openApp(browser, folder, first.context);
    await second.page.getByText('Could not save or read').waitFor({ timeout: 15_000 });
    expect(await second.page.locator('.storage-error__message').textContent()).toBe(
      'This workspace folder is open in another folioloom window. Close it there, then try again.',
    );
    // the first window goes on working in the folder
    await createBook(first.page, 'Mine');
    expect(await readWorkspaceFile(first.page, folder, 'Mine/.clattern/project.json')).not.toBeNull();
    await first.context.close();
  });
});
