// Sheet and stack cards and their context menu in headless Chromium, laid on the desk
// of the book screen through the space view table.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium, openFixture } from '../support/browser';

let browser: Browser;
let page: Page;

beforeAll(async () => {
  browser = await launchChromium();
  ({ page } = await openFixture(browser, 'tests/browser/fixtures/book-screen.ts', 'bookScreenTest'));
});

afterAll(async () => {
  await browser?.close();
});

type Offered = { unstack?: boolean; cut?: boolean; save?: boolean };
const ALL: Offered = { unstack: true, cut: true, save: true };

async function showCards(offered: Offered = ALL): Promise<void> {
  await page.mouse.click(1, 1);
  await page.evaluate((o) => {
    const t = (window as any).bookScreenTest;
    t.cardsOnDesk(o);
    t.calls.length = 0;
  }, offered);
  await page.waitForFunction(() => document.querySelectorAll('.sheet-card__preview.is-pending').length === 1);
}

const calls = (): Promise<[string, unknown[]][]> => page.evaluate(() => [...(window as any).bookScreenTest.calls]);
const card = (selector: string) => page.locator(`.sheet-card${selector}`);
const menuTexts = () => page.locator('.card-menu').locator('.card-menu__label, .card-menu__item').allTextContents();
const menuCount = () => page.locator('.card-menu').count();

async function rightClick(selector: string, dx = 30, dy = 40): Promise<{ x: number; y: number }> {
  const box = (await card(selector).boundingBox())!;
  const at = { x: Math.round(box.x + dx), y: Math.round(box.y + dy) };
  await page.mouse.click(at.x, at.y, { button: 'right' });
  return at;
}

describe('cards', () => {
  it.each([
    { what: 'a single card', selector: '[data-sheet-id="s1"]', size: [123, 174] },
    { what: 'a stack of three', selector: '[data-stack-id="stack-a"]', size: [143, 186] },
    { what: 'a stack of two', selector: '[data-stack-id="stack-b"]', size: [133, 180] },
  ])('$what measures $size', async ({ selector, size }) => {
    await showCards();
    const box = (await card(selector).boundingBox())!;
    expect([box.width, box.height]).toEqual(size);
  });

  it('lays the sheets of a stack first at the back, each 10 px right, 6 px down and turned 0.35° more', async () => {
    await showCards();
    const stack = card('[data-stack-id="stack-a"]');
    expect(await stack.getAttribute('data-sheet-ids')).toBe('a1 a2 a3');
    expect(await stack.getAttribute('class')).toContain('sheet-card--stack');
    const layers = await stack.locator('.sheet-card__layer').evaluateAll((els) => els.map((e) => [e.getAttribute('data-sheet-id'), (e as HTMLElement).style.transform]));
    expect(layers).toEqual([
      ['a1', 'translate(0px, 0px) rotate(-0.6deg)'],
      ['a2', 'translate(10px, 6px) rotate(-0.25deg)'],
      ['a3', 'translate(20px, 12px) rotate(0.1deg)'],
    ]);
    expect(await stack.locator('.sheet-card__layer').last().innerText()).toBe('He did not ask, and she did not say.\nThat was the arrangement.');
  });

  it('previews the first four lines with text, "Blank sheet" for an empty sheet, and "…" until a sheet loads', async () => {
    await showCards();
    expect(await card('[data-sheet-id="s1"]').innerText()).toBe('CHAPTER ONE\nThe road out of Varenne ran straight for nine miles\nbefore it remembered the river.\nNobody in the village could say why.');
    const blank = card('[data-sheet-id="s2"] .sheet-card__preview');
    expect([await blank.innerText(), await blank.getAttribute('class')]).toEqual(['Blank sheet', 'sheet-card__preview is-blank']);
    expect(await card('[data-sheet-id="missing"]').innerText()).toBe('\u2026');
  });

  it('shows a card that holds no sheet as a sheet with "…", which opens nothing', async () => {
    const shown = await page.evaluate(() => {
      const t = (window as any).bookScreenTest;
      t.calls.length = 0;
      const card = t.sheetCard({ sheetIds: [], stackId: null, loadPreview: () => t.calls.push(['loadPreview', []]), callbacks: { onOpenSheet: () => t.calls.push(['onOpenSheet', []]) } });
      document.body.append(card);
      card.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
      const box = card.getBoundingClientRect();
      card.remove();
      return [card.textContent, box.width, box.height, t.calls.length];
    });
    expect(shown).toEqual(['\u2026', 123, 174, 0]);
  });

  it('opens the first sheet on a double-click, and on Enter from the keyboard', async () => {
    await showCards();
    await card('[data-stack-id="stack-b"]').dblclick();
    await card('[data-sheet-id="s1"]').focus();
    await page.keyboard.press('Enter');
    expect(await calls()).toEqual([
      ['onOpenSheet', ['b1']],
      ['onOpenSheet', ['s1']],
    ]);
  });
});

describe('card menu', () => {
  const FORMATS = ['Save', 'PDF', 'DOCX', 'EPUB', 'TXT', 'MD'];

  it.each([
    { offered: ALL, selector: '[data-stack-id="stack-a"]', items: ['Unstack', ...FORMATS, 'Move to cut'] },
    { offered: ALL, selector: '[data-sheet-id="s1"]', items: [...FORMATS, 'Move to cut'] },
    { offered: { save: true, cut: true }, selector: '[data-stack-id="stack-a"]', items: [...FORMATS, 'Move to cut'] },
    { offered: { unstack: true }, selector: '[data-stack-id="stack-a"]', items: ['Unstack'] },
    { offered: { unstack: true, cut: true }, selector: '[data-sheet-id="s1"]', items: ['Move to cut'] },
    { offered: { unstack: true, save: true }, selector: '[data-stack-id="stack-b"]', items: ['Unstack', ...FORMATS] },
  ])('offers $items for $selector given $offered', async ({ offered, selector, items }) => {
    await showCards(offered);
    await rightClick(selector);
    expect(await menuTexts()).toEqual(items);
  });

  it('a card with nothing to offer gets no menu', async () => {
    await showCards({ unstack: true });
    await rightClick('[data-sheet-id="s1"]');
    expect(await menuCount()).toBe(0);
  });

  it('opens with its top-left corner at the pointer, on paper, with "Move to cut" in ribbon red', async () => {
    await showCards();
    const at = await rightClick('[data-stack-id="stack-a"]', 50, 60);
    const box = (await page.locator('.card-menu').boundingBox())!;
    expect([box.x, box.y]).toEqual([at.x, at.y]);
    expect(await page.locator('.card-menu').evaluate((e) => getComputedStyle(e).backgroundColor)).toBe('rgb(242, 234, 216)');
    expect(await page.getByRole('menuitem', { name: 'Move to cut' }).evaluate((e) => getComputedStyle(e).color)).toBe('rgb(139, 30, 30)');
  });

  it.each([
    { choice: 'Unstack', call: ['onUnstack', ['stack-a', ['a1', 'a2', 'a3']]] },
    { choice: 'EPUB', call: ['onExportSheets', [['a1', 'a2', 'a3'], 'epub']] },
    { choice: 'Move to cut', call: ['onCutSheets', [['a1', 'a2', 'a3']]] },
  ])('"$choice" raises its callback with all the ids and closes the menu', async ({ choice, call }) => {
    await showCards();
    await rightClick('[data-stack-id="stack-a"]');
    await page.getByRole('menuitem', { name: choice }).click();
    expect(await calls()).toEqual([call]);
    expect(await menuCount()).toBe(0);
  });

  it('the next click elsewhere closes it without effect, and a menu on another card replaces it', async () => {
    await showCards();
    await rightClick('[data-stack-id="stack-a"]');
    await rightClick('[data-sheet-id="s1"]');
    expect(await menuCount()).toBe(1);
    expect(await menuTexts()).not.toContain('Unstack');
    await page.mouse.click(900, 600);
    expect(await menuCount()).toBe(0);
    expect(await calls()).toEqual([]);
  });

  it('Escape closes it and is heard by nothing else', async () => {
    await showCards();
    await page.evaluate(() => window.addEventListener('keydown', (e) => e.key === 'Escape' && (window as any).bookScreenTest.calls.push(['window Escape', []])));
    await rightClick('[data-stack-id="stack-a"]');
    await page.keyboard.press('Escape');
    expect(await menuCount()).toBe(0);
    expect(await calls()).toEqual([]);
  });

  it.each(['Shift+F10', 'ContextMenu'])('%s opens it from the keyboard at the card, with the focus on its first choice', async (key) => {
    await showCards();
    await card('[data-stack-id="stack-a"]').focus();
    await page.keyboard.press(key);
    expect(await menuCount()).toBe(1);
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Unstack');
    await page.keyboard.press('ArrowDown');
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('PDF');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Move to cut');
    await page.keyboard.press('Escape');
    expect(await menuCount()).toBe(0);
    expect(await page.evaluate(() => document.activeElement?.getAttribute('data-stack-id'))).toBe('stack-a');
  });

  it('closes when the book screen renders again', async () => {
    await showCards();
    await rightClick('[data-stack-id="stack-a"]');
    await page.evaluate(() => (window as any).bookScreenTest.render({ space: 'journal' }));
    expect(await menuCount()).toBe(0);
  });
});
