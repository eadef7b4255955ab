// Records that older versions, other tools or a damaged disk may leave: links to items
// that are gone, items far off the surface or with a damaged position, unknown kinds and
// keys, parents that point in a circle, chapters and sheets the order names but nobody
// has. Both views open such a book without an error, and what the writer then saves
// still holds every record it read.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchChromium } from '../support/browser';
import { centre, dragTo, leaveAndRead, openSeededBook, readRecord, toSpace } from './book-space-support';

let browser: Browser;
beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
});

const base = { rotation: 0, color: '#f5e6a8', text: '', tags: [], nearSceneId: null, sheetId: null, createdAt: 1 };
const node = (id: string, kind: string, title: string, parentId: string | null, order: number) => ({ id, kind, title, intent: '', change: '', parentId, order });

describe('a damaged book', () => {
  it('opens on the desk and the structure and saves back everything it read', async () => {
    const errors: string[] = [];
    const book = await openSeededBook(browser, {
      title: 'Damaged',
      structure: [
        node('a', 'scene', 'Loops to b', 'b', 0),
        node('b', 'scene', 'Loops to a', 'a', 1),
        node('p', 'part', 'Part with a parent', 'a', 2),
        node('g', 'gap', '', null, 3),
        node('x', 'scene', 'Parent missing', 'nobody', 4),
      ],
      order: { byScene: { a: ['s', 'missing-sheet'], 'no-such-chapter': ['t'] }, unsorted: ['ghost'] },
      sheets: [{ id: 's', text: 'Kept' }, { id: 't', text: 'Filed under nothing' }],
      desk: {
        items: [
          { ...base, id: 'near', kind: 'sticker', x: 30, y: 300, text: 'Near', future: { kept: true } },
          { ...base, id: 'far', kind: 'sticker', x: 250_000, y: 180_000, text: 'Far away' },
          { ...base, id: 'broken', kind: 'sticker', x: 'left', y: null, text: 'No position' },
          { ...base, id: 'odd', kind: 'widget', x: 400, y: 40 },
          { ...base, id: 'paper', kind: 'paper', x: 400, y: 300, sheetId: 'missing-sheet' },
        ],
        links: [
          { id: 'l-gone', fromId: 'near', toId: 'gone', fromSide: 'e', toSide: 'w' },
          { id: 'l-bad-side', fromId: 'near', toId: 'odd', fromSide: 'up', toSide: 'w' },
          { id: 'l-self', fromId: 'near', toId: 'near', fromSide: 'e', toSide: 'w' },
        ],
      },
    });
    const { page } = book;
    page.on('pageerror', (error) => errors.push(error.message));
    await page.locator('.desk-view').waitFor();
    expect(await page.locator('.desk-item').count()).toBe(5);
    // the note in reach is moved, so the desk is written back
    const near = await centre(page, '.desk-item[data-item-id="near"]');
    await dragTo(page, near, { x: near.x + 40, y: near.y + 20 });

    await toSpace(page, 'Structure');
    expect(await page.locator('.structure-bar__title').evaluateAll((fields) => fields.map((f) => (f as HTMLInputElement).value))).toEqual([
      'Loops to b',
      'Loops to a',
      'Part with a parent',
      'Parent missing',
    ]);
    // a change of the outline writes the structure back
    await page.locator('.structure-view .add-menu__button').click();
    await page.getByRole('menuitem', { name: 'Part', exact: true }).click();
    await page.locator('.structure-part').nth(1).waitFor();

    const desk = await leaveAndRead<{ items: Record<string, unknown>[]; links: { id: string }[] }>(book, 'desk');
    expect(desk.items.map((item) => item.id)).toEqual(['near', 'far', 'broken', 'odd', 'paper']);
    expect(desk.items[0]).toMatchObject({ x: 70, y: 321, future: { kept: true } });
    expect(desk.items[1]).toMatchObject({ x: 250_000, y: 180_000 });
    expect(desk.items[2]).toMatchObject({ x: 'left', y: null, text: 'No position' });
    expect(desk.items[3]).toMatchObject({ kind: 'widget' });
    expect(desk.links.map((link) => link.id)).toEqual(['l-gone', 'l-bad-side', 'l-self']);

    const structure = await readRecord<{ id: string }[]>(book, 'structure');
    // every node read, the gap included, and the new part
    expect(structure).toHaveLength(6);
    expect(structure.map((n) => n.id)).toEqual(expect.arrayContaining(['a', 'b', 'g', 'p', 'x']));
    const order = await readRecord<{ byScene: Record<string, string[]>; unsorted: string[] }>(book, 'order');
    expect(order).toEqual({ byScene: { a: ['s', 'missing-sheet'], 'no-such-chapter': ['t'] }, unsorted: ['ghost'] });
    expect(errors).toEqual([]);
    await book.context.close();
  });
});
