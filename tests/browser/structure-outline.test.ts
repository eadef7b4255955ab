// Building an outline from the structure's "+" menu and its title fields, in the whole
// program: which part a chapter goes into and which chapter a sheet goes into, the
// refusals when the writer has to choose first, titles that can never become empty, the
// chevrons, and the pick dialog that fills a chapter from Unsorted.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium } from '../support/browser';
import { leaveAndRead, openSeededBook, readRecord, toSpace, type SeedBook } from './book-space-support';

let browser: Browser;
beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
});

interface Node {
  id: string;
  kind: string;
  title: string;
  parentId: string | null;
  order: number;
}
const node = (id: string, kind: string, title: string, parentId: string | null, order: number) => ({ id, kind, title, intent: '', change: '', parentId, order });

async function add(page: Page, item: string): Promise<void> {
  await page.locator('.structure-view .add-menu__button').click();
  await page.getByRole('menuitem', { name: item, exact: true }).click();
}

async function message(page: Page): Promise<string> {
  const box = page.locator('dialog.structure-dialog--message');
  await box.waitFor();
  const text = (await box.locator('.structure-dialog__message').textContent()) ?? '';
  await box.getByRole('button', { name: 'OK' }).click();
  return text;
}

async function opened(book: SeedBook) {
  const result = await openSeededBook(browser, book);
  await toSpace(result.page, 'Structure');
  return result;
}

describe('the structure "+" menu', () => {
  it.each([
    {
      label: 'one part, nothing chosen: "Sheet" asks for a chapter, "Chapter" goes into the part',
      structure: [node('p', 'part', 'One', null, 0)],
      steps: [
        ['Sheet', 'Select a chapter to add to.'],
        ['Chapter', null],
      ],
    },
    {
      label: 'two parts, nothing chosen: "Chapter" asks for a part',
      structure: [node('p', 'part', 'One', null, 0), node('q', 'part', 'Two', null, 1)],
      steps: [['Chapter', 'Select a part to add the chapter to.']],
    },
    {
      label: 'empty Unsorted and a bare desk are said so',
      structure: [node('c', 'scene', 'Only', null, 0)],
      steps: [
        ['From unsorted', 'No sheets in Unsorted.'],
        ['From the desk', 'No sheets on the desk.'],
      ],
    },
  ])('$label', async ({ structure, steps }) => {
    const book = await opened({ title: 'Menu', structure });
    for (const [item, expected] of steps) {
      await add(book.page, item!);
      if (expected) expect(await message(book.page)).toBe(expected);
    }
    if (structure.length === 1 && structure[0]!.kind === 'part') {
      const nodes = await leaveAndRead<Node[]>(book, 'structure');
      expect(nodes.map((n) => [n.kind, n.title, n.parentId])).toEqual([
        ['part', 'One', null],
        ['scene', 'Chapter 1', 'p'],
      ]);
    }
    await book.context.close();
  });

  it('adds a blank sheet to the only chapter, and fills it from a stack in Unsorted chosen in the pick dialog', async () => {
    const book = await opened({
      title: 'Fill',
      structure: [node('c', 'scene', 'Only', null, 0)],
      order: { byScene: {}, unsorted: ['u1', 'u2', 'lone'] },
      sheets: [
        { id: 'u1', text: 'First of the stack', stackId: 'st' },
        { id: 'u2', text: 'Second of the stack', stackId: 'st' },
        { id: 'lone', text: 'On its own' },
      ],
    });
    const { page } = book;
    await add(page, 'Sheet');
    await page.locator('.structure-strip[data-chapter-id="c"] .sheet-card').waitFor();
    await add(page, 'From unsorted');
    const dialog = page.getByRole('dialog', { name: 'From unsorted' });
    await dialog.locator('.structure-dialog__preview:not(.is-pending)').nth(1).waitFor();
    // the previews keep the sheet's left margin; the words are what matters here
    const rows = (await dialog.locator('.structure-dialog__preview').allTextContents()).map((text) => text.replace(/\s+/g, ' '));
    expect(rows).toEqual(['Stack (2 sheets) · First of the stack', ' On its own']);
    await dialog.getByRole('checkbox').first().check();
    await dialog.getByRole('button', { name: 'Add' }).click();
    await page.waitForFunction(() => document.querySelectorAll('.structure-strip[data-chapter-id="c"] .sheet-card').length === 2);
    await leaveAndRead(book, 'structure');
    const order = await readRecord<{ byScene: Record<string, string[]>; unsorted: string[] }>(book, 'order');
    expect(order.unsorted).toEqual(['lone']);
    expect(order.byScene.c).toHaveLength(3);
    expect(order.byScene.c!.slice(1)).toEqual(['u1', 'u2']);
    const blank = await readRecord<{ sceneId: string | null }>(book, `sheets/${order.byScene.c![0]}`);
    expect(blank.sceneId).toBe('c');
    await book.context.close();
  });
});

describe('titles and chevrons', () => {
  it('keeps the last title on Escape and on an emptied field, commits a typed one, and opens and closes a focused chapter', async () => {
    const book = await opened({ title: 'Titles', structure: [node('p', 'part', 'Departure', null, 0), node('c', 'scene', 'Harbour', 'p', 1)] });
    const { page } = book;
    const part = page.getByRole('textbox', { name: 'Part title' });
    await part.fill('Changed my mind');
    await part.press('Escape');
    expect(await part.inputValue()).toBe('Departure');
    await part.fill('   ');
    await part.press('Enter');
    expect(await part.inputValue()).toBe('Departure');

    // a new part takes the keyboard with its title selected: typing replaces it
    await add(page, 'Part');
    await page.waitForFunction(() => (document.activeElement as HTMLInputElement | null)?.value === 'Part 2');
    await page.keyboard.type('Arrival');
    await page.keyboard.press('Enter');

    await page.locator('.structure-part[data-node-id="p"] > .structure-bar .structure-bar__chevron').click();
    const chapter = '.structure-chapter[data-node-id="c"] > .structure-bar';
    await page.locator(`${chapter} .structure-bar__title`).click();
    await page.locator(`${chapter}.is-focused`).waitFor();
    await page.locator(`${chapter} .structure-bar__chevron`).click();
    await page.locator(`${chapter}.is-open`).waitFor();
    await page.locator(`${chapter} .structure-bar__chevron`).click();
    await page.waitForFunction((selector) => !document.querySelector(selector)?.classList.contains('is-open'), chapter);

    // opened again in the same run, the book shows its outline as it was left
    await page.locator(`${chapter} .structure-bar__chevron`).click();
    await page.locator(`${chapter}.is-open`).waitFor();
    await page.locator('.book-top__back').click();
    await page.getByText('What shall we type today?').waitFor();
    await page.locator('.lib-folder').first().click();
    await toSpace(page, 'Structure');
    await page.locator(`${chapter}.is-open.is-focused`).waitFor({ timeout: 5000 });
    expect(await page.locator('.structure-part[data-node-id="p"] > .structure-bar.is-open').count()).toBe(1);

    // a title being typed when the writer leaves the book is kept
    await page.locator(`${chapter} .structure-bar__title`).fill('Harbour at dawn');
    const nodes = await leaveAndRead<Node[]>(book, 'structure');
    expect(nodes.map((n) => [n.kind, n.title, n.order])).toEqual([
      ['part', 'Departure', 0],
      ['scene', 'Harbour at dawn', 1],
      ['part', 'Arrival', 2],
    ]);
    await book.context.close();
  });
});
