// "Earlier versions…" of a sheet in the whole program in headless Chromium: reached from
// the keyboard on an Unsorted card, the versions listed with their date, time and first
// line, the one chosen drawn as typed, and brought back as a new sheet beside the sheet;
// and the same menu on the structure's, the desk's and the bound view's sheets.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium, openPage } from '../support/browser';
import { readWorkspaceFile, seedWorkspace, sheetTexts, writeWorkspaceFile } from './app-support';

let browser: Browser;
const shots = process.env.FOLIOLOOM_SHOTS;

beforeAll(async () => {
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
});

const CHAPTER = 'c0000000-0000-4000-8000-0000000000c1';
const T0 = Date.UTC(2025, 11, 14, 9, 5, 30);

/** A sheet record holding these lines from row 6 and column 10, as the seeded sheets are laid. */
function sheetWith(id: string, lines: string[]): Record<string, unknown> {
  const cells = lines.flatMap((line, row) =>
    [...line].map((char, col) => ({ row: row + 6, col: col + 10, strikes: [{ char, weight: 1, dx: 0, dy: 0, rot: 0, opacity: 1, color: 'black' }] })),
  );
  return { id, createdAt: T0, completedAt: T0, sheet: { cols: 82, rows: 70, cells }, machine: null, sceneId: null, variantOf: null, ejectedAt: T0, stackId: null };
}

async function keepVersions(page: Page, folder: string, sheetId: string, versions: [number, string, 'elsewhere'?][]): Promise<void> {
  for (const [i, [savedAt, text, elsewhere]] of versions.entries()) {
    const revision = { id: `r${i}-${sheetId.slice(0, 8)}`, sheetId, variantOf: sheetId, savedAt, ...(elsewhere ? { fromElsewhere: true } : {}), sheet: sheetWith(sheetId, [text]) };
    await writeWorkspaceFile(page, folder, `Kept/.clattern/revisions/${sheetId}/${revision.id}.json`, JSON.stringify(revision, null, 2));
  }
}

/** A book with a sheet in Unsorted and one in a chapter that also lies on the desk, each with two earlier versions. */
async function openKeptBook(): Promise<{ page: Page; folder: string; close(): Promise<void>; loose: string; filed: string }> {
  const folder = `versions-${Date.now()}-${Math.random().toString(36).slice(2, 8)}`;
  const { context, page } = await openPage(browser, '/__blank');
  await seedWorkspace(page, folder, [{ title: 'Kept', sheets: [['The well was dry.'], ['It came up full of stars.']] }]);
  const seeded = JSON.parse((await readWorkspaceFile(page, folder, 'Kept/.clattern/order.json'))!) as { unsorted: string[] };
  const [loose, filed] = seeded.unsorted as [string, string];
  await keepVersions(page, folder, loose, [
    [T0, 'The well.'],
    [T0 + 65_000, 'The well was'],
  ]);
  await keepVersions(page, folder, filed, [
    [T0, 'It came up.'],
    [T0 + 3_000, 'It came up full'],
    [T0 + 9_000, 'It came up empty on the laptop.', 'elsewhere'],
  ]);
  await writeWorkspaceFile(page, folder, 'Kept/.clattern/structure.json', JSON.stringify([{ id: CHAPTER, kind: 'scene', title: 'Stars', intent: '', change: '', parentId: null, order: 0 }]));
  await writeWorkspaceFile(page, folder, 'Kept/.clattern/order.json', JSON.stringify({ byScene: { [CHAPTER]: [filed] }, unsorted: [loose] }));
  const paper = { id: 'd0000000-0000-4000-8000-0000000000d1', kind: 'paper', x: 60, y: 60, rotation: 0, color: '#e8dcc4', text: '', tags: [], nearSceneId: null, sheetId: filed, createdAt: T0 };
  await writeWorkspaceFile(page, folder, 'Kept/.clattern/desk.json', JSON.stringify({ items: [paper], links: [] }));
  await page.goto('http://localhost:4173/');
  await page.locator('.lib-folder').first().click();
  await page.waitForSelector('.book-top__title');
  return { page, folder, close: () => context.close(), loose, filed };
}

/** A space of the book, once the book has finished opening (it is drawn again when all its sheets are read). */
async function toSpace(page: Page, space: string): Promise<void> {
  await page.waitForFunction(() => performance.getEntriesByName('folioloom:book-shown').length >= 2);
  await page.locator(`.rail__item[data-space="${space}"]`).click();
  await page.waitForSelector(`.book-main[data-space="${space}"]`);
}

const listed = (page: Page) =>
  page.locator('.versions__option').evaluateAll((options) =>
    options.map((option) => ({
      date: option.querySelector('.versions__date')!.textContent,
      time: option.querySelector('.versions__time')!.textContent,
      line: option.querySelector('.versions__line')!.textContent,
      selected: option.getAttribute('aria-selected') === 'true',
    })),
  );

const focusedText = (page: Page) => page.evaluate(() => document.activeElement?.textContent ?? '');

describe('earlier versions of a sheet', () => {
  it('are reached from the keyboard on an Unsorted card, listed newest first, and one comes back as a new sheet beside the sheet', async () => {
    const { page, folder, close, loose, filed } = await openKeptBook();
    try {
      await toSpace(page, 'manuscript');
      await page.locator('.book-main[data-space="manuscript"] .sheet-card').focus();
      await page.keyboard.press('Shift+F10');
      await page.keyboard.press('End');
      await page.keyboard.press('ArrowUp');
      expect(await focusedText(page)).toBe('Earlier versions\u2026');
      await page.keyboard.press('Enter');
      await page.waitForSelector('.versions__option');
      const versions = await listed(page);
      expect(versions.map(({ line, selected }) => [line, selected])).toEqual([
        ['The well was', true],
        ['The well.', false],
      ]);
      for (const { date, time } of versions) {
        expect(date).toMatch(/^[A-Z][a-z]{2} \d{1,2}, \d{4}$/);
        expect(time).toMatch(/^\d{2}:\d{2}:\d{2} [AP]M$/);
      }
      expect(await page.evaluate(() => document.activeElement?.getAttribute('role'))).toBe('option');
      await page.keyboard.press('ArrowDown');
      expect((await listed(page)).map(({ selected }) => selected)).toEqual([false, true]);
      expect(await page.locator('.versions__page').count()).toBe(1);
      if (shots) await page.screenshot({ path: `${shots}/versions-dialog.png` });
      const stops: string[] = [];
      for (let i = 0; i < 3; i += 1) {
        await page.keyboard.press('Tab');
        stops.push(await page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent ?? ''));
      }
      expect(stops).toEqual(['Preview', 'Close', 'Restore as a new sheet']);
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelectorAll('.book-main[data-space="manuscript"] .sheet-card').length === 2);
      expect(await page.locator('.versions').count()).toBe(0);
      await page.waitForFunction(async (name) => {
        const root = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
        const file = await (await (await (await root.getDirectoryHandle('Kept')).getDirectoryHandle('.clattern')).getFileHandle('order.json')).getFile();
        return (JSON.parse(await file.text()) as { unsorted: string[] }).unsorted.length === 2;
      }, folder);
      const order = JSON.parse((await readWorkspaceFile(page, folder, 'Kept/.clattern/order.json'))!) as { byScene: Record<string, string[]>; unsorted: string[] };
      expect(order.unsorted[0]).toBe(loose);
      expect(order.byScene[CHAPTER]).toEqual([filed]);
      const restored = JSON.parse((await readWorkspaceFile(page, folder, `Kept/.clattern/sheets/${order.unsorted[1]}.json`))!) as { variantOf: string };
      expect(restored.variantOf).toBe(loose);
      expect((await sheetTexts(page, folder, 'Kept')).sort()).toEqual(['It came up full of stars.', 'The well was dry.', 'The well.']);
    } finally {
      await close();
    }
  });

  it.each([
    { space: 'structure', sheet: '.book-main[data-space="structure"] .sheet-card' },
    { space: 'material', sheet: '.book-main[data-space="material"] .sheet-card' },
    { space: 'bound', sheet: '.bound-leaf' },
  ])('are on the menu of a sheet in $space', async ({ space, sheet }) => {
    const { page, close } = await openKeptBook();
    try {
      await toSpace(page, space);
      if (space === 'structure') await page.locator('.structure-bar__chevron').first().click();
      await page.locator(sheet).first().click({ button: 'right' });
      await page.locator('.card-menu__item', { hasText: 'Earlier versions\u2026' }).click();
      await page.waitForSelector('.versions__option');
      // the version another computer saved while the sheet changed here too says so
      expect((await listed(page)).map(({ line }) => line)).toEqual(['From another computer: It came up empty on the laptop.', 'It came up full', 'It came up.']);
      expect(await page.locator('.versions__caption').textContent()).toMatch(/^From another computer, kept /);
      if (shots && space === 'bound') await page.screenshot({ path: `${shots}/versions-from-another-computer.png` });
      await page.getByRole('button', { name: 'Close' }).click();
      expect(await page.locator('.versions').count()).toBe(0);
    } finally {
      await close();
    }
  });
});
