// The book screen in headless Chromium: bar, crumbs, rail, title field and keyboard, with
// a stand-in controller that renders again after the actions that change the screen.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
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

type Change = { space?: string; leaf?: string; cutCount?: number; title?: string; spark?: string };

async function render(change: Change = {}): Promise<void> {
  await page.evaluate((c) => {
    const t = (window as any).bookScreenTest;
    t.calls.length = 0;
    t.render(c);
  }, change);
}

const calls = (): Promise<[string, unknown[]][]> => page.evaluate(() => [...(window as any).bookScreenTest.calls]);
const text = (selector: string) => page.locator(selector).innerText();

beforeEach(async () => {
  await render({ space: 'spark', leaf: 'unsorted', cutCount: 0, title: 'The Long Road', spark: '' });
});

describe('crumbs, heading and rail for each space', () => {
  it.each([
    { space: 'material', crumbs: '· Desk · Notes and sheets', active: 'Desk', view: '.desk-view' },
    { space: 'journal', crumbs: '· Journal · Process and state', active: 'Journal', view: '.journal-view' },
    { space: 'spark', crumbs: '· Title page · Title and promise', active: 'Title page', view: '.title-page' },
    { space: 'manuscript', crumbs: '· Manuscript · Sheets before structure', active: 'Unsorted', view: '.unsorted-view' },
    { space: 'structure', crumbs: '· Structure · Parts, chapters, and sheets', active: 'Structure', view: '.structure-view' },
    { space: 'bound', crumbs: '· Bound · Book from structure', active: 'Bound', view: '.bound-view' },
    { space: 'cut', crumbs: '· Cut · Hidden, not deleted', active: 'Cut', view: '.cut-view' },
  ])('$space: crumbs "$crumbs", the item $active active, its view on the main area', async ({ space, crumbs, active, view }) => {
    await render({ space });
    expect((await page.locator('.book-top__crumbs span').allInnerTexts()).join(' ')).toBe(crumbs);
    expect(await page.locator('.rail__item[aria-current="page"] .rail__label').allInnerTexts()).toEqual([active]);
    expect(await page.locator('.rail__item.is-active').count()).toBe(1);
    expect(await page.locator(`.book-main ${view}`).count()).toBe(1);
    expect(await page.locator('.book-top__text-btn').allInnerTexts()).toEqual(space === 'material' ? ['Desk settings'] : []);
  });

  it('lists the seven spaces with their hints as tooltips, the last four under "Manuscript"', async () => {
    const items = await page.locator('nav[aria-label="Spaces"] .rail__item').evaluateAll((els) =>
      els.map((e) => [e.querySelector('.rail__label')!.textContent, e.querySelector('.rail__hint')!.textContent, e.getAttribute('title'), !!e.closest('.rail__group--manuscript')]),
    );
    expect(items).toEqual([
      ['Desk', 'Notes and sheets', 'Notes and sheets', false],
      ['Journal', 'Process and state', 'Process and state', false],
      ['Title page', 'Title and promise', 'Title and promise', false],
      ['Unsorted', 'Sheets before structure', 'Sheets before structure', true],
      ['Structure', 'Parts, chapters, and sheets', 'Parts, chapters, and sheets', true],
      ['Bound', 'Book from structure', 'Book from structure', true],
      ['Cut', 'Hidden, not deleted', 'Hidden, not deleted', true],
    ]);
    expect(await text('.rail__heading')).toMatch(/^manuscript$/i);
  });

  it.each([
    { cutCount: 3, label: 'Cut (3)' },
    { cutCount: 0, label: 'Cut' },
  ])('the Cut item reads "$label" with $cutCount removed items', async ({ cutCount, label }) => {
    await render({ cutCount });
    expect(await text('.rail__item[data-space="cut"] .rail__label')).toBe(label);
  });

  it('a rail click raises onSpace, and "Unsorted" raises onManuscriptLeaf', async () => {
    await page.getByRole('button', { name: /^Structure/ }).click();
    await page.getByRole('button', { name: /^Unsorted/ }).click();
    expect(await calls()).toEqual([
      ['onSpace', ['structure']],
      ['onManuscriptLeaf', ['unsorted']],
    ]);
    expect(await text('.book-top__crumbs')).toContain('Manuscript');
  });

  it('the back link, "To the typewriter" and "Desk settings" raise their callbacks', async () => {
    await render({ space: 'material' });
    expect(await text('.book-top__back')).toBe('\u2190 Library');
    await page.locator('.book-top__back').click();
    await page.getByRole('button', { name: 'To the typewriter' }).click();
    await page.getByRole('button', { name: 'Desk settings' }).click();
    expect((await calls()).map(([name]) => name)).toEqual(['onBack', 'onType', 'onDeskSettings']);
  });

  it('shows the horizontal lockup 46 px high', async () => {
    const lockup = page.locator('.book-top__lockup');
    expect(await lockup.getAttribute('alt')).toBe('folioloom');
    expect((await lockup.boundingBox())!.height).toBe(46);
  });
});

describe('title field', () => {
  const field = () => page.getByRole('textbox', { name: 'Manuscript title' });

  it.each([
    { how: 'leaving the field', finish: async () => page.locator('.book-top__back').focus() },
    { how: 'pressing Enter', finish: async () => page.keyboard.press('Enter') },
  ])('commits the text exactly as typed on $how', async ({ finish }) => {
    await field().fill('  A Winter Road ');
    await finish();
    expect(await calls()).toEqual([['onTitleChange', ['  A Winter Road ']]]);
  });

  it('raises nothing when the text did not change, and Escape puts the title back', async () => {
    await field().focus();
    await page.locator('.book-top__back').focus();
    await field().fill('Something else');
    await page.keyboard.press('Escape');
    expect(await field().inputValue()).toBe('The Long Road');
    expect(await calls()).toEqual([]);
  });

  it('keeps the text being typed through a render that comes before the field is left, then commits it', async () => {
    await field().fill('Half a tit');
    await page.evaluate(() => (window as any).bookScreenTest.render({ cutCount: 1 }));
    await page.keyboard.type('le');
    expect(await field().inputValue()).toBe('Half a title');
    await page.keyboard.press('Enter');
    expect(await calls()).toEqual([['onTitleChange', ['Half a title']]]);
  });

  it.each([
    { title: '', spark: 'a spark of an idea that runs on for rather longer than forty characters', shown: 'a spark of an idea that runs on for rath' },
    { title: '', spark: '', shown: 'Untitled' },
  ])('shows "$shown" for an empty title', async ({ title, spark, shown }) => {
    await render({ title, spark });
    expect(await field().inputValue()).toBe(shown);
  });

  it('shows a title that looks like markup as plain text', async () => {
    await render({ title: '<img src=x onerror="window.hacked=1"><b>Bold</b>' });
    expect(await field().inputValue()).toBe('<img src=x onerror="window.hacked=1"><b>Bold</b>');
    expect(await page.locator('.book-screen b, .book-screen img:not(.book-top__lockup)').count()).toBe(0);
    expect(await page.evaluate(() => (window as any).hacked)).toBeUndefined();
  });
});

describe('keyboard', () => {
  it('reaches the rail with Tab, walks it with the arrows, opens a space with Enter and keeps the focus there', async () => {
    await page.locator('.book-top__primary').focus();
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('DeskNotes and sheets');
    await page.keyboard.press('ArrowUp');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('data-space'))).toBe('cut');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Enter');
    expect(await calls()).toEqual([['onSpace', ['bound']]]);
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-current'))).toBe('page');
    const ring = await page.evaluate(() => getComputedStyle(document.activeElement!).outlineStyle);
    expect(ring).toBe('solid');
  });
});
