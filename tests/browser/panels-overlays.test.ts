// The desk settings and about overlays in headless Chromium, and the brand on the
// library home: the lockups and the badge really load, "Change…" moves the program to
// another folder and shows that folder's library, and the overlays work from the keyboard.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium, openPage } from '../support/browser';
import { seedWorkspace } from './app-support';

let browser: Browser;
const shots = process.env.FOLIOLOOM_SHOTS;
const shoot = async (page: Page, name: string) => {
  if (shots) {
    // the picture is taken once the fonts are in and the page has stopped moving
    await page.evaluate(() => document.fonts.ready.then(() => undefined));
    await page.waitForFunction(() => document.getAnimations().every((animation) => animation.playState !== 'running'));
    await page.screenshot({ path: `${shots}/${name}.png` });
  }
};

beforeAll(async () => {
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
});

const stamp = () => `${Date.now()}-${Math.random().toString(36).slice(2, 8)}`;

async function openLibrary(): Promise<{ page: Page; close(): Promise<void>; home: string; other: string }> {
  const { context, page } = await openPage(browser, '/__blank');
  const home = `home-${stamp()}`;
  const other = `other-${stamp()}`;
  // the other folder first: the last one seeded is the one the program remembers
  await seedWorkspace(page, other, [{ title: 'Beta Harbour', sheets: [['A harbour line']] }]);
  await seedWorkspace(page, home, [{ title: 'Alpha Lighthouse' }]);
  await page.goto('http://localhost:4173/');
  await page.getByText('Alpha Lighthouse').first().waitFor({ timeout: 60_000 });
  return { page, home, other, close: () => context.close() };
}

const imagesLoaded = (page: Page, selector: string) =>
  page.evaluate(async (css) => {
    const images = [...document.querySelectorAll<HTMLImageElement>(css)];
    await Promise.all(images.map((image) => image.decode().catch(() => undefined)));
    return images.map((image) => ({ alt: image.alt, loaded: image.complete && image.naturalWidth > 0, height: Math.round(image.getBoundingClientRect().height) }));
  }, selector);

describe('brand, about and desk settings', () => {
  it('shows the library lockup and badge, and an about box with the stacked lockup, the name, the line and the badge', async () => {
    const { page, close } = await openLibrary();
    try {
      expect(await imagesLoaded(page, '.lib-bar .brand-lockup')).toEqual([{ alt: 'folioloom', loaded: true, height: 52 }]);
      expect(await page.locator('.makers-badge').count()).toBeGreaterThan(0);
      // all four lockups are served and are pictures
      const sources = await page.evaluate(async () =>
        Promise.all(
          ['horizontal-dark', 'horizontal-light', 'stacked-dark', 'stacked-light'].map(async (kind) => {
            const image = new Image();
            image.src = `/assets/lockup-${kind}.svg`;
            await image.decode().catch(() => undefined);
            return image.naturalWidth > 0;
          }),
        ),
      );
      expect(sources).toEqual([true, true, true, true]);

      await page.getByRole('button', { name: 'About' }).click();
      const box = page.locator('.ol-box--about, .about').first();
      await page.getByText('A typewriter for the novel. Working name (PO): [Clattern].').waitFor();
      expect(await imagesLoaded(page, '.brand-lockup--stacked-light')).toEqual([{ alt: 'folioloom', loaded: true, height: 72 }]);
      expect(await box.getByRole('heading', { name: 'folioloom' }).count()).toBe(1);
      const badge = page.locator('.overlay-layer .makers-badge, [class*="overlay"] .makers-badge').first();
      expect(await badge.evaluate((node) => getComputedStyle(node).getPropertyValue('--badge-h').trim())).toBe('40px');
      await shoot(page, 'about');
      await page.keyboard.press('Escape');
      await page.getByText('A typewriter for the novel.', { exact: false }).waitFor({ state: 'detached' });
    } finally {
      await close();
    }
  });

  it('moves to another folder with "Change…" and shows its library; the Markdown copy for Git is kept in the workspace record', async () => {
    const { page, close, home, other } = await openLibrary();
    try {
      await page.getByRole('button', { name: 'Settings' }).click();
      await page.getByRole('heading', { name: 'Desk settings' }).waitFor();
      expect(await page.getByText(`Folder “${home}” on this computer (open in Explorer)`).count()).toBe(1);
      expect(await page.getByRole('button', { name: 'Archive this book…' }).isDisabled()).toBe(true);
      await shoot(page, 'desk-settings');

      const copy = page.getByRole('checkbox');
      expect(await copy.isChecked()).toBe(false);
      await copy.check();
      await page.waitForFunction(() => JSON.parse(localStorage.getItem('clattern.workspace.v1') ?? '{}').gitMarkdownExport === true);

      await page.evaluate((name) => {
        (window as unknown as { showDirectoryPicker: () => Promise<FileSystemDirectoryHandle> }).showDirectoryPicker = async () =>
          (await navigator.storage.getDirectory()).getDirectoryHandle(name);
      }, other);
      await page.getByRole('button', { name: 'Change…' }).click();
      await page.getByText('Beta Harbour').first().waitFor();
      expect(await page.getByText('Alpha Lighthouse').count()).toBe(0);
      expect(await page.getByRole('heading', { name: 'Desk settings' }).count()).toBe(0);
      const record = await page.evaluate(() => JSON.parse(localStorage.getItem('clattern.workspace.v1') ?? '{}'));
      expect(record).toMatchObject({ rootPath: other, gitMarkdownExport: true });

      // a cancelled picker changes nothing and keeps the box usable
      await page.getByRole('button', { name: 'Settings' }).click();
      await page.evaluate(() => {
        (window as unknown as { showDirectoryPicker: () => Promise<never> }).showDirectoryPicker = async () => {
          (window as unknown as { pickerAsked?: boolean }).pickerAsked = true;
          throw new DOMException('The user aborted a request.', 'AbortError');
        };
      });
      await page.getByRole('button', { name: 'Change…' }).click();
      // the picker was asked and its refusal handled: what follows a rejection runs before the next task
      await page.waitForFunction(() => (window as unknown as { pickerAsked?: boolean }).pickerAsked === true);
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
      expect(await page.getByRole('heading', { name: 'Desk settings' }).count()).toBe(1);
      expect(await page.getByText(`Folder “${other}” on this computer (open in Explorer)`).count()).toBe(1);
      await page.getByRole('button', { name: 'Close' }).click();
      expect(await page.getByText('Beta Harbour').count()).toBeGreaterThan(0);
    } finally {
      await close();
    }
  });
});
