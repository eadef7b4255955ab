// A writer who uses no pointer at all, in Chromium: the folder chosen, a book made, a sheet
// typed and ejected, a part and a chapter added on the structure and the sheet filed into
// the chapter, the book read bound and saved as PDF, and back to the library, all by keys.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium } from '../support/browser';
import { openApp, readWorkspaceFile } from './app-support';

let browser: Browser;
beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
});

/** What the focused element is called: its label, else its text. */
const focusedName = (page: Page) =>
  page.evaluate(() => {
    const active = document.activeElement as HTMLElement | null;
    return (active?.getAttribute('aria-label') ?? active?.textContent ?? '').trim();
  });

/** Tab (or Shift+Tab) until the focus is on a control of that name, as a keyboard user finds it; the focus must show. */
async function tabTo(page: Page, name: string | RegExp, back = false): Promise<void> {
  for (let presses = 0; presses < 60; presses++) {
    const now = await focusedName(page);
    if (typeof name === 'string' ? now === name : name.test(now)) {
      expect(await page.evaluate(() => document.activeElement?.matches(':focus-visible') ?? false)).toBe(true);
      return;
    }
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
  }
  throw new Error(`no control named ${String(name)} on the way of Tab; last ${await focusedName(page)}`);
}

describe('a writer without a pointer', () => {
  it('goes from the setup to a PDF of a bound book and back to the library with the keyboard alone', async () => {
    const folder = `keys-${Date.now()}`;
    const { context, page } = await openApp(browser, folder);
    await page.getByText('Where should your books live?').waitFor();
    await tabTo(page, 'Choose folder…');
    await page.keyboard.press('Enter');
    await tabTo(page, 'Continue');
    await page.keyboard.press('Enter');
    await page.getByText('What shall we type today?').waitFor();

    await page.keyboard.press('Control+n');
    await page.keyboard.type('By keys');
    await page.keyboard.press('Enter');
    await page.locator('.book-top__title').waitFor();
    await tabTo(page, 'To the typewriter');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.body.classList.contains('typewriter-screen'));
    await page.keyboard.type('Typed without a mouse');
    // the lever: carriage returns down the sheet until it comes out
    for (let i = 0; i < 80 && (await page.locator('.paper-glyphs .glyph').count()) > 0; i++) await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelectorAll('.paper-glyphs .glyph').length === 0);
    await page.keyboard.press('Escape');
    await tabTo(page, '← Set manuscript aside', true);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.body.classList.contains('typewriter-screen'));

    // the structure: a part, a chapter in it, and the sheet from Unsorted filed there
    await tabTo(page, /^Structure/);
    await page.keyboard.press('Enter');
    await page.locator('.structure-view').waitFor();
    for (const item of ['Part', 'Chapter', 'From unsorted']) {
      await tabTo(page, 'Add');
      await page.keyboard.press('ArrowDown');
      for (let i = 0; i < 8 && (await focusedName(page)) !== item; i++) await page.keyboard.press('ArrowDown');
      expect(await focusedName(page)).toBe(item);
      await page.keyboard.press('Enter');
      if (item !== 'From unsorted') {
        await page.waitForFunction(() => document.activeElement?.matches('.structure-bar input') ?? false);
        await page.keyboard.press('Enter');
      }
    }
    await page.locator('dialog[open] input[type="checkbox"]').first().waitFor();
    // the row's box: its label reads the sheet's first words
    for (let i = 0; i < 10 && !(await page.evaluate(() => (document.activeElement as HTMLInputElement | null)?.type === 'checkbox')); i++) await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.closest('label, li, [class*="row"]')?.textContent ?? '')).toContain('Typed without a mouse');
    await page.keyboard.press('Space');
    await tabTo(page, 'Add');
    await page.keyboard.press('Enter');
    await page.locator('.structure-strip .sheet-card').first().waitFor();

    // read bound, and saved as PDF from the bound view's menu
    await tabTo(page, /^Bound/, true);
    await page.keyboard.press('Enter');
    await page.locator('.bound-view').waitFor();
    const download = page.waitForEvent('download', { timeout: 30_000 });
    await tabTo(page, /^Save/);
    await page.keyboard.press('Enter');
    await tabTo(page, 'PDF');
    await page.keyboard.press('Enter');
    expect((await download).suggestedFilename()).toMatch(/\.pdf$/);

    // Escape closes the save menu, if it stayed open with its message, then leaves the book
    const library = page.getByText('What shall we type today?');
    for (let i = 0; i < 3 && (await library.count()) === 0; i++) {
      await page.keyboard.press('Escape');
      await page.waitForTimeout(500);
    }
    await library.waitFor();
    const order = JSON.parse((await readWorkspaceFile(page, folder, 'By keys/.clattern/order.json'))!) as { byScene: Record<string, string[]>; unsorted: string[] };
    expect(Object.values(order.byScene).flat()).toHaveLength(1);
    expect(order.unsorted).toEqual([]);
    await context.close();
  }, 180_000);
});
