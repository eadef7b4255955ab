// The typewriter's panels without a mouse: Escape brings the top panel, Tab walks through
// every control of both panels (the bottom one opening as the focus reaches it), Enter
// and Space press them without striking the paper, the export menu works with the
// arrows, and Escape or a typed key gives the keys back to the machine.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium } from '../support/browser';
import { clickPanel, machineCaughtUp, machineText, openTypewriter, typeOnMachine } from './app-support';

let browser: Browser;
const shots = process.env.FOLIOLOOM_SHOTS;

beforeAll(async () => {
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
});

const focused = (page: Page) =>
  page.evaluate(() => {
    const active = document.activeElement as HTMLElement | null;
    return active?.dataset.act ?? active?.className ?? '';
  });
const shown = (page: Page) =>
  page.evaluate(() => ['.tw-panel--top', '.tw-panel--bottom'].map((selector) => document.querySelector(selector)!.classList.contains('is-shown')));

describe('the typewriter panels from the keyboard', () => {
  it('reaches every control of both panels with Tab after Escape, and presses them with Enter and Space', async () => {
    const { context, page } = await openTypewriter(browser);
    try {
      await typeOnMachine(page, 'ab');
      await page.keyboard.press('Escape');
      expect(await shown(page)).toEqual([true, false]);

      const order: string[] = [];
      for (let i = 0; i < 18; i++) {
        await page.keyboard.press('Tab');
        order.push(await focused(page));
      }
      expect(order).toEqual([
        'leave',
        'save-top-btn',
        'print-mode',
        'zoom-out',
        'zoom-in',
        'insert',
        'eject',
        'spacing',
        'spacing',
        'spacing',
        'ribbon',
        'ribbon',
        'ribbon',
        'margin-release',
        'sound-toggle',
        'export-menu',
        'settings',
        'leave',
      ]);
      // Tab never released the margin or struck anything
      expect(await machineText(page)).toBe('ab');
      await page.keyboard.press('Shift+Tab');
      expect(await focused(page)).toBe('settings');
      expect(await shown(page)).toEqual([true, true]);
      // the panels stay while the keyboard is in them, longer than any hide timer
      await page.waitForTimeout(2800);
      expect(await shown(page)).toEqual([true, true]);

      // Space on the sound switch turns it off without typing a space on the paper
      await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('Shift+Tab');
      expect(await focused(page)).toBe('sound-toggle');
      await page.keyboard.press('Space');
      expect(await page.locator('.tw-switch__label').textContent()).toBe('off');
      // Enter on a spacing notch chooses it without a carriage return
      for (let i = 0; i < 6; i++) await page.keyboard.press('Shift+Tab');
      expect(await page.evaluate(() => (document.activeElement as HTMLElement).dataset.value)).toBe('1.5');
      await page.keyboard.press('Enter');
      expect(await page.locator('[data-act="spacing"][data-value="1.5"]').getAttribute('aria-checked')).toBe('true');
      // the arrows walk along the panel's row
      await page.keyboard.press('ArrowRight');
      expect(await page.evaluate(() => (document.activeElement as HTMLElement).dataset.value)).toBe('2');
      expect(await machineText(page)).toBe('ab');

      // the print-mode switch keeps the focus when the keyboard pressed it
      await page.locator('[data-act="print-mode"]').focus();
      await page.keyboard.press('Enter');
      expect(await page.locator('[data-act="print-mode"]').getAttribute('aria-pressed')).toBe('true');
      expect(await focused(page)).toBe('print-mode');

      // Escape in a panel gives the keys back to the paper; the next letter types
      await page.keyboard.press('Escape');
      expect(await shown(page)).toEqual([false, false]);
      await page.keyboard.press('c');
      expect(await machineText(page)).toBe('abc');
    } finally {
      await context.close();
    }
  });

  it('opens the export menu from the keyboard and saves the sheet text from it', async () => {
    const { context, page } = await openTypewriter(browser);
    try {
      await typeOnMachine(page, 'Lamp room');
      await page.keyboard.press('Escape');
      await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('Shift+Tab');
      expect(await focused(page)).toBe('export-menu');
      await page.keyboard.press('Enter');
      expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Sheet snapshotPNG');
      await page.keyboard.press('ArrowDown');
      expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Sheet textTXT');
      if (shots) {
        await page.waitForTimeout(500);
        await page.screenshot({ path: `${shots}/panels-export-menu.png` });
      }
      await page.keyboard.press('ArrowDown');
      expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Sheet snapshotPNG');
      // Escape closes only the menu, the focus back on its button
      await page.keyboard.press('Escape');
      expect(await page.locator('.tw-export__menu').isHidden()).toBe(true);
      expect(await focused(page)).toBe('export-menu');
      await page.keyboard.press('Enter');
      await page.keyboard.press('End');
      const download = page.waitForEvent('download');
      await page.keyboard.press('Enter');
      const file = await download;
      expect(file.suggestedFilename()).toBe('Test book-лист-1.txt');
      expect(await page.locator('.tw-export__menu').isHidden()).toBe(true);
      expect(await machineText(page)).toBe('Lamp room');
    } finally {
      await context.close();
    }
  });
});

/** Each character on the sheet in the machine with its row. */
/** Each glyph's row on the sheet, once the machine shows every key typed. */
const glyphRows = async (page: Page) => {
  await machineCaughtUp(page);
  return page.evaluate(() => Object.fromEntries([...document.querySelectorAll<HTMLElement>('.paper-glyphs .glyph')].map((glyph) => [glyph.textContent, Number(glyph.dataset.row)])));
};

describe('the typewriter panels with the mouse', () => {
  it('leave the keys to the machine: Enter and Space after a click on Eject or a spacing notch type on the sheet', async () => {
    const { context, page } = await openTypewriter(browser);
    try {
      await typeOnMachine(page, 'ab');
      await clickPanel(page, 'eject');
      await page.waitForFunction(() => document.querySelectorAll('.paper-glyphs .glyph').length === 0);
      await page.keyboard.press('Enter');
      await page.keyboard.press('Space');
      await page.keyboard.press('Enter');
      await typeOnMachine(page, 'c');
      // two carriage returns on the fresh sheet: no second eject took it away
      expect(await glyphRows(page)).toEqual({ c: 2 });
      await page.mouse.move(640, 790);
      await page.locator('[data-act="spacing"][data-value="2"]').click();
      await page.keyboard.press('Enter');
      await typeOnMachine(page, 'd');
      expect(await glyphRows(page)).toEqual({ c: 2, d: 4 });
      expect(await page.evaluate(() => document.activeElement === document.body)).toBe(true);
    } finally {
      await context.close();
    }
  });
});
