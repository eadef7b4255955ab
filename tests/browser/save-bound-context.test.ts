// The bound book's save menu and the "Save" section of a stack's card menu, in headless
// Chromium on a typed book behind the controller's own export handlers: opened from the
// keyboard (Ctrl+S, the context-menu key), worked with the arrows, the files really
// downloaded, the outcome shown in the menu or, for a card menu, on the status line.
import { readFile } from 'node:fs/promises';
import JSZip from 'jszip';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium, openFixture } from '../support/browser';

let browser: Browser;
const shots = process.env.FOLIOLOOM_SHOTS;

beforeAll(async () => {
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
});

async function open(): Promise<{ page: Page; close(): Promise<void> }> {
  const { context, page } = await openFixture(browser, 'tests/browser/fixtures/save-page.ts', 'savePage');
  await page.addStyleTag({ content: 'body { background: #2a241c; }' });
  return { page, close: () => context.close() };
}

const checked = (page: Page) => page.evaluate(() => document.querySelector('.save-menu [aria-checked="true"]')?.textContent ?? null);

describe('the bound book and card menus', () => {
  it('opens the bound menu with Ctrl+S, saves the whole book as MD from the keyboard, and toggles from its button', async () => {
    const { page, close } = await open();
    try {
      await page.keyboard.press('Control+s');
      const menu = page.locator('.save-menu');
      await menu.waitFor();
      expect(await menu.getAttribute('aria-label')).toBe('Save bound book');
      const groups = () => page.locator('.save-menu .save-group:visible .save-group-label').allTextContents();
      // a whole book in PDF may also go out as a standard manuscript
      expect(await groups()).toEqual(['Format', 'Layout']);
      expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('PDF');
      await page.keyboard.press('ArrowUp');
      expect(await checked(page)).toBe('MD');
      expect(await groups()).toEqual(['Format']);
      if (shots) await page.screenshot({ path: `${shots}/bound-save-menu.png` });
      // a second Ctrl+S while the menu is open changes nothing
      await page.keyboard.press('Control+s');
      expect(await menu.count()).toBe(1);
      const download = page.waitForEvent('download');
      await page.keyboard.press('Enter');
      const file = await download;
      expect(file.suggestedFilename()).toBe('Harbour.md');
      const text = await readFile((await file.path())!, 'utf8');
      expect(text).toContain('# Harbour');
      // a chapter outside every part heads the book's top level
      expect(text).toContain('\n# Dawn\n');
      expect(text).toContain('The harbour at dawn.\n\nThe lamp went out.\n');
      await page.locator('.save-message.is-success').waitFor();
      await page.keyboard.press('Escape');
      await menu.waitFor({ state: 'detached' });

      // the button opens and closes it; the remembered format is MD
      await page.locator('.bound-save').click();
      await menu.waitFor();
      expect(await checked(page)).toBe('MD');
      await page.locator('.bound-save').click();
      await menu.waitFor({ state: 'detached' });

      // no open book: the guard's message, in place
      await page.evaluate(() => {
        (window as unknown as { savePage: { state: { openBook: unknown } } }).savePage.state.openBook = null;
      });
      await page.locator('.bound-save').click();
      await page.keyboard.press('Enter');
      await page.getByText('Open a book first.').waitFor();
      expect(await menu.count()).toBe(1);
    } finally {
      await close();
    }
  });

  it('offers a whole book as a standard manuscript in PDF and DOCX, on the paper the writer chose last', async () => {
    const { page, close } = await open();
    try {
      await page.evaluate(() => localStorage.removeItem('clattern.manuscriptPaper.v1'));
      await page.keyboard.press('Control+s');
      const menu = page.locator('.save-menu');
      await menu.waitFor();
      const groups = () => page.locator('.save-menu .save-group:visible .save-group-label').allTextContents();
      const chosen = (label: string) =>
        page.evaluate((name) => {
          const caption = [...document.querySelectorAll('.save-menu .save-group-label')].find((node) => node.textContent === name);
          return caption?.parentElement?.querySelector('[aria-checked="true"]')?.textContent ?? null;
        }, label);
      // EPUB has no manuscript form; DOCX has
      await page.locator('.save-option', { hasText: 'EPUB' }).click();
      expect(await groups()).toEqual(['Format']);
      await page.locator('.save-option', { hasText: 'DOCX' }).click();
      expect(await groups()).toEqual(['Format', 'Layout']);
      expect(await chosen('Layout')).toBe('Book');
      // from the keyboard: the layout's arrow picks the manuscript, and the paper shows, US Letter first
      await page.locator('.save-option', { hasText: 'Book' }).focus();
      await page.keyboard.press('ArrowDown');
      expect([await chosen('Layout'), await groups(), await chosen('Paper')]).toEqual(['Standard manuscript', ['Format', 'Layout', 'Paper'], 'US Letter']);
      await page.locator('.save-option', { hasText: 'A4' }).click();
      if (shots) await page.screenshot({ path: `${shots}/bound-save-manuscript.png` });
      const download = page.waitForEvent('download');
      await page.locator('.save-action').click();
      const file = await download;
      expect(file.suggestedFilename()).toBe('Harbour-manuscript.docx');
      const zip = await JSZip.loadAsync(await readFile((await file.path())!));
      const xml = await zip.file('word/document.xml')!.async('string');
      expect(xml).toContain('<w:pgSz w:w="11906" w:h="16838"');
      expect(xml).toContain('THE END');
      expect(await zip.file('word/styles.xml')!.async('string')).toContain('w:ascii="Courier Prime"');
      await page.keyboard.press('Escape');
      await menu.waitFor({ state: 'detached' });
      // the next menu starts where the writer left off; the paper outlives the run
      await page.keyboard.press('Control+s');
      await menu.waitFor();
      expect([await chosen('Format'), await chosen('Layout'), await chosen('Paper')]).toEqual(['DOCX', 'Standard manuscript', 'A4']);
      expect(await page.evaluate(() => localStorage.getItem('clattern.manuscriptPaper.v1'))).toBe('a4');
    } finally {
      await close();
    }
  });

  it('saves a stack from its card menu, opened by the keyboard, and reports on the status line', async () => {
    const { page, close } = await open();
    try {
      await page.locator('.sheet-card').first().focus();
      await page.keyboard.press('Shift+F10');
      const menu = page.locator('.card-menu');
      await menu.waitFor();
      expect(await page.locator('.card-menu__label').textContent()).toBe('Save');
      expect(await page.locator('.card-menu__format').allTextContents()).toEqual(['PDF', 'DOCX', 'EPUB', 'TXT', 'MD']);
      if (shots) await page.screenshot({ path: `${shots}/card-menu-save.png` });
      // "Unstack" is not offered here: the first item is PDF; TXT is three below
      for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowDown');
      expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('TXT');
      const download = page.waitForEvent('download');
      await page.keyboard.press('Enter');
      const file = await download;
      expect(file.suggestedFilename()).toBe('Harbour-листы-1-2.txt');
      expect(await readFile((await file.path())!, 'utf8')).toBe('The harbour at dawn.\nThe lamp went out.\n');
      await page.waitForFunction(() => document.querySelector('.test-status')?.textContent !== '');
      expect(await page.locator('.test-status').textContent()).toBe('Downloaded Harbour-листы-1-2.txt.');
      expect(await page.evaluate(() => sessionStorage.getItem('qv.export.lastFormat'))).toBe('txt');
    } finally {
      await close();
    }
  });
});
