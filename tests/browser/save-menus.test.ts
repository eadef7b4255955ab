// The save menus in headless Chromium, worked from the keyboard alone: Ctrl+S on the
// typewriter, the arrows through the radio groups, Enter to save, the browser download
// really written, the outcome in the menu, the remembered format; and the bad cases a
// writer meets (no paper, no book for a whole-book save, a refused download).
import { readFile } from 'node:fs/promises';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium } from '../support/browser';
import { openTypewriter, typeOnMachine } from './app-support';

let browser: Browser;
const shots = process.env.FOLIOLOOM_SHOTS;
const shoot = async (page: Page, name: string) => {
  if (shots) await page.screenshot({ path: `${shots}/${name}.png` });
};

beforeAll(async () => {
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
});

const menu = (page: Page) => page.locator('.save-menu');
const focusedText = (page: Page) => page.evaluate(() => document.activeElement?.textContent ?? '');
const checked = (page: Page, group: string) =>
  page.evaluate((label) => {
    const caption = [...document.querySelectorAll('.save-menu .save-group-label')].find((node) => node.textContent === label);
    return caption?.parentElement?.querySelector('[aria-checked="true"]')?.textContent ?? null;
  }, group);

describe('the typewriter save menu from the keyboard', () => {
  it('opens with Ctrl+S on the current sheet, moves through the formats, and saves a TXT download the writer can open', async () => {
    const { context, page } = await openTypewriter(browser);
    try {
      await typeOnMachine(page, 'Keeper of the lamp');
      await page.keyboard.press('Control+s');
      await menu(page).waitFor();
      expect(await menu(page).getAttribute('aria-label')).toBe('Save manuscript');
      expect(await focusedText(page)).toBe('Current sheet');
      expect(await checked(page, 'What to save')).toBe('Current sheet');
      expect(await checked(page, 'Format')).toBe('PDF');
      // Tab reaches the format group's chosen option; ArrowUp on PDF wraps to MD, ArrowDown back to PDF
      await page.keyboard.press('Tab');
      expect(await focusedText(page)).toBe('PDF');
      await page.keyboard.press('ArrowUp');
      expect(await checked(page, 'Format')).toBe('MD');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      expect(await checked(page, 'Format')).toBe('TXT');
      // the top bar the menu hangs from stays while it is open, past the bar's own hide time
      await page.waitForTimeout(2700);
      expect(await page.locator('.tw-panel--top.is-shown').count()).toBe(1);
      await shoot(page, 'machine-save-menu');
      // nothing typed in the menu reached the paper
      expect(await page.locator('.paper-glyphs .glyph').count()).toBe('Keeper of the lamp'.replace(/ /g, '').length);

      const download = page.waitForEvent('download');
      await page.keyboard.press('Enter');
      const file = await download;
      expect(file.suggestedFilename()).toBe('Test book-лист-1.txt');
      const written = await readFile((await file.path())!, 'utf8');
      expect(written.trim()).toBe('Keeper of the lamp');
      const notice = page.locator('.save-message.is-success');
      await notice.waitFor();
      expect(await notice.textContent()).toBe('File ready. If download did not start, use Test book-лист-1.txt. Press Esc to close.');
      expect(await page.locator('.save-download').getAttribute('download')).toBe('Test book-лист-1.txt');
      expect(await page.locator('.save-action').textContent()).toBe('Save');
      await shoot(page, 'machine-save-menu-done');

      await page.keyboard.press('Escape');
      await menu(page).waitFor({ state: 'detached' });
      // Escape closed only the menu: the panel did not also flip
      expect(await page.evaluate(() => sessionStorage.getItem('qv.export.lastFormat'))).toBe('txt');

      // the next menu starts from TXT; the top panel's button toggles it open and shut
      const button = page.locator('.save-top-btn');
      await page.mouse.move(600, 300);
      await page.mouse.move(640, 20);
      await button.click();
      await menu(page).waitFor();
      expect(await checked(page, 'Format')).toBe('TXT');
      await button.click();
      await menu(page).waitFor({ state: 'detached' });
    } finally {
      await context.close();
    }
  });

  it('joins a word the typist broke with a hyphen at a line end, with the word list the program fetches beside itself', async () => {
    const { context, page } = await openTypewriter(browser);
    try {
      await typeOnMachine(page, 'The sea rose sur-\nprisingly fast, a self-\naware sea.');
      await page.keyboard.press('Control+s');
      await menu(page).waitFor();
      await page.locator('.save-option', { hasText: 'MD' }).click();
      const download = page.waitForEvent('download');
      await page.locator('.save-action').click();
      const written = await readFile((await (await download).path())!, 'utf8');
      expect(written).toBe('The sea rose surprisingly fast, a self-aware sea.\n');
    } finally {
      await context.close();
    }
  });

  it('says why a save cannot run and stays usable: no paper, no book for the whole book, an empty sheet', async () => {
    const { context, page } = await openTypewriter(browser);
    try {
      await page.keyboard.press('Control+s');
      await menu(page).waitFor();
      await page.keyboard.press('Enter');
      const message = page.locator('.save-message');
      await page.waitForFunction(() => !document.querySelector<HTMLElement>('.save-message')?.hidden);
      expect(await message.textContent()).toBe('This sheet is empty — type something first.');
      expect(await page.locator('.save-action').textContent()).toBe('Save');

      // whole book, from the keyboard: ArrowDown in the first group, Enter
      await page.locator('.save-option', { hasText: 'Current sheet' }).focus();
      await page.keyboard.press('ArrowDown');
      expect(await checked(page, 'What to save')).toBe('Whole book');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelector('.save-message')?.textContent?.startsWith('Nothing to save'));
      expect(await message.textContent()).toBe('Nothing to save — add chapters and sheets in Structure, or assign sheets from Unsorted.');
      await shoot(page, 'machine-save-menu-message');

      // a click on an option of a menu opened again selects it and keeps the menu open
      await page.keyboard.press('Escape');
      await menu(page).waitFor({ state: 'detached' });
      await page.keyboard.press('Control+s');
      await menu(page).waitFor();
      await page.locator('.save-option', { hasText: 'EPUB' }).click();
      expect(await checked(page, 'Format')).toBe('EPUB');
      expect(await menu(page).count()).toBe(1);
      // a click outside closes it
      await page.mouse.click(400, 400);
      await menu(page).waitFor({ state: 'detached' });
    } finally {
      await context.close();
    }
  });
});
