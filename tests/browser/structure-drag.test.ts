// The structure view in the whole program, driven with the mouse as a writer drags:
// chapters reordered by their handles, sheets and stacks moved between chapters, a sheet
// dropped onto another to glue them; then the book is left and its records read from disk.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium } from '../support/browser';
import { boxOf, centre, dragTo, leaveAndRead, openSeededBook, readRecord, toSpace, type SeedBook } from './book-space-support';

let browser: Browser;
beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
});

const PART_ONE = '10000000-0000-4000-8000-000000000001';
const PART_TWO = '20000000-0000-4000-8000-000000000002';
const VILLAGE = 'c1000000-0000-4000-8000-000000000001';
const FERRY = 'c2000000-0000-4000-8000-000000000002';
const UPSTREAM = 'c3000000-0000-4000-8000-000000000003';

const node = (id: string, kind: string, title: string, parentId: string | null, order: number) => ({ id, kind, title, intent: '', change: '', parentId, order });

function outline(): SeedBook {
  return {
    title: 'Outline',
    structure: [
      node(PART_ONE, 'part', 'Departure', null, 0),
      node(VILLAGE, 'scene', 'The village', PART_ONE, 1),
      node(FERRY, 'scene', 'The ferry', PART_ONE, 2),
      node(PART_TWO, 'part', 'The river', null, 3),
      node(UPSTREAM, 'scene', 'Upstream', PART_TWO, 4),
    ],
    order: { byScene: { [VILLAGE]: ['a', 'b', 's1', 's2'], [FERRY]: ['f'] }, unsorted: [] },
    sheets: [
      { id: 'a', text: 'Sheet A' },
      { id: 'b', text: 'Sheet B' },
      { id: 's1', text: 'Stacked one', stackId: 'stack-1' },
      { id: 's2', text: 'Stacked two', stackId: 'stack-1' },
      { id: 'f', text: 'Ferry sheet' },
    ],
  };
}

const bar = (id: string) => `.structure-node[data-node-id="${id}"] > .structure-bar`;
const card = (sheetId: string) => `.structure-strip .sheet-card[data-sheet-id="${sheetId}"]`;

async function expand(page: Page, ...ids: string[]): Promise<void> {
  for (const id of ids) {
    await page.locator(`${bar(id)} .structure-bar__chevron`).click();
    await page.locator(`${bar(id)}.is-open`).waitFor();
  }
}

/** The sheet ids of a chapter's strip as shown, card by card. */
function stripIds(page: Page, chapterId: string): Promise<string[][]> {
  return page.$$eval(`.structure-strip[data-chapter-id="${chapterId}"] > .sheet-card`, (cards) =>
    cards.map((c) => ((c as HTMLElement).dataset.sheetIds ?? (c as HTMLElement).dataset.sheetId ?? '').split(' ')),
  );
}

describe('dragging on the structure', () => {
  it('reorders chapters, moves a sheet and a stack to another chapter and glues two sheets, all kept on disk', async () => {
    const opened = await openSeededBook(browser, outline());
    const { page } = opened;
    await toSpace(page, 'Structure');
    await expand(page, PART_ONE, VILLAGE, FERRY);
    await page.locator(`${card('a')} .sheet-card__preview:not(.is-pending)`).waitFor();

    // the ferry's handle dragged above the village
    const top = await boxOf(page, bar(VILLAGE));
    await dragTo(page, await centre(page, `${bar(FERRY)} .structure-bar__handle`), { x: top.x + top.width / 2, y: top.y + 6 });
    await page.waitForFunction(
      ([ferry, village]) => {
        const ids = [...document.querySelectorAll<HTMLElement>('.structure-chapter')].map((c) => c.dataset.nodeId);
        return ids.indexOf(ferry) >= 0 && ids.indexOf(ferry) < ids.indexOf(village);
      },
      [FERRY, VILLAGE],
    );

    // sheet B from the village to the end of the ferry's strip
    const ferryCard = await boxOf(page, card('f'));
    await dragTo(page, await centre(page, card('b')), { x: ferryCard.x + ferryCard.width + 40, y: ferryCard.y + ferryCard.height / 2 });
    await page.waitForFunction((id) => document.querySelectorAll(`.structure-strip[data-chapter-id="${id}"] > .sheet-card`).length === 2, FERRY);
    expect(await stripIds(page, FERRY)).toEqual([['f'], ['b']]);

    // the stack of two, dragged by its card, goes into the gap before the ferry sheet
    const first = await boxOf(page, card('f'));
    await dragTo(page, await centre(page, card('s1')), { x: first.x - 10, y: first.y + first.height / 2 });
    await page.waitForFunction((id) => document.querySelectorAll(`.structure-strip[data-chapter-id="${id}"] > .sheet-card`).length === 3, FERRY);
    expect(await stripIds(page, FERRY)).toEqual([['s1', 's2'], ['f'], ['b']]);
    expect(await stripIds(page, VILLAGE)).toEqual([['a']]);

    // B dropped right onto the ferry sheet: glued into one stack
    await dragTo(page, await centre(page, card('b')), await centre(page, card('f')));
    await page.waitForFunction((id) => document.querySelectorAll(`.structure-strip[data-chapter-id="${id}"] > .sheet-card`).length === 2, FERRY);
    expect(await stripIds(page, FERRY)).toEqual([['s1', 's2'], ['f', 'b']]);

    const structure = await leaveAndRead<{ id: string; parentId: string | null; order: number }[]>(opened, 'structure');
    expect(structure.map((n) => [n.id, n.parentId, n.order])).toEqual([
      [PART_ONE, null, 0],
      [FERRY, PART_ONE, 1],
      [VILLAGE, PART_ONE, 2],
      [PART_TWO, null, 3],
      [UPSTREAM, PART_TWO, 4],
    ]);
    const order = await readRecord<{ byScene: Record<string, string[]>; unsorted: string[] }>(opened, 'order');
    expect(order.byScene[VILLAGE]).toEqual(['a']);
    expect(order.byScene[FERRY]).toEqual(['s1', 's2', 'f', 'b']);
    const glued = await Promise.all(['f', 'b'].map((id) => readRecord<{ stackId: string | null }>(opened, `sheets/${id}`)));
    expect(glued[0].stackId).toMatch(/^[0-9a-f-]{36}$/);
    expect(glued[1].stackId).toBe(glued[0].stackId);
    await opened.context.close();
  });

  it('moves a focused card to the next or the previous chapter with Alt and the arrows, as a drag would', async () => {
    const opened = await openSeededBook(browser, outline());
    const { page } = opened;
    await toSpace(page, 'Structure');
    await expand(page, PART_ONE, FERRY);
    await page.locator(card('f')).focus();
    await page.keyboard.press('Alt+ArrowDown');
    await page.waitForFunction((id) => document.querySelector(`.structure-strip[data-chapter-id="${id}"] .sheet-card[data-sheet-id="f"]`) !== null, UPSTREAM);
    // the moved card keeps the focus, so the keys can go on moving it
    expect(await page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.sheetId)).toBe('f');
    await page.keyboard.press('Alt+ArrowUp');
    await page.waitForFunction((id) => document.querySelector(`.structure-strip[data-chapter-id="${id}"] .sheet-card[data-sheet-id="f"]`) !== null, FERRY);
    const order = await leaveAndRead<{ byScene: Record<string, string[]> }>(opened, 'order');
    expect([order.byScene[FERRY], order.byScene[UPSTREAM] ?? []]).toEqual([['f'], []]);
    await opened.context.close();
  });

  it('moves parts and chapters with Alt and the arrows from their titles, as a drag of the handle would, keeping the focus on the title', async () => {
    const opened = await openSeededBook(browser, outline());
    const { page } = opened;
    await toSpace(page, 'Structure');
    await expand(page, PART_ONE);
    const title = (id: string) => `${bar(id)} input.structure-bar__title`;
    const shownOrder = () =>
      page.$$eval('.structure-tree .structure-node', (nodes) => nodes.map((n) => `${n.parentElement?.closest('.structure-node')?.getAttribute('data-node-id')?.slice(0, 2) ?? ''}/${n.getAttribute('data-node-id')!.slice(0, 2)}`));
    const focusedTitle = () => page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.focusKey ?? '');
    // [keys, the title they are pressed in, the outline after them: parent/node, by id prefix]
    const steps: [string, string, string[]][] = [
      ['Alt+ArrowUp', FERRY, ['/10', '10/c2', '10/c1', '/20']],
      ['Alt+ArrowLeft', FERRY, ['/10', '10/c1', '/c2', '/20']],
      ['Alt+ArrowDown', FERRY, ['/10', '10/c1', '/20', '/c2']],
      // into the closed part above: it opens, so the chapter and the focus stay in sight
      ['Alt+ArrowRight', FERRY, ['/10', '10/c1', '/20', '20/c3', '20/c2']],
      ['Alt+ArrowDown', PART_ONE, ['/20', '20/c3', '20/c2', '/10', '10/c1']],
    ];
    for (const [keys, id, expected] of steps) {
      await page.locator(title(id)).focus();
      await page.keyboard.press(keys);
      await expect.poll(shownOrder, { message: `${keys} on ${id}` }).toEqual(expected);
      expect(await focusedTitle()).toBe(`structure-title-${id}`);
    }
    expect(await page.locator(`${bar(FERRY)} .structure-bar__handle`).getAttribute('title')).toContain('Alt+');
    const structure = await leaveAndRead<{ id: string; parentId: string | null }[]>(opened, 'structure');
    expect(structure.map((n) => [n.id, n.parentId])).toEqual([
      [PART_TWO, null],
      [UPSTREAM, PART_TWO],
      [FERRY, PART_TWO],
      [PART_ONE, null],
      [VILLAGE, PART_ONE],
    ]);
    await opened.context.close();
  });

  it('gives a closed chapter a strip tall enough to drop on, and places a chapter dropped below the last part after it, outside parts', async () => {
    const opened = await openSeededBook(browser, outline());
    const { page } = opened;
    await toSpace(page, 'Structure');
    await expand(page, PART_ONE, PART_TWO);
    const strips = await page.$$eval('.structure-strip.is-collapsed', (all) => all.map((strip) => strip.getBoundingClientRect().height));
    expect(strips.length).toBeGreaterThan(0);
    for (const height of strips) expect(height).toBeGreaterThanOrEqual(24);

    // the village's handle let go below the last part's last chapter
    const last = await boxOf(page, `.structure-node[data-node-id="${PART_TWO}"]`);
    await dragTo(page, await centre(page, `${bar(VILLAGE)} .structure-bar__handle`), { x: last.x + 40, y: last.y + last.height + 24 });
    await page.waitForFunction((id) => document.querySelector(`.structure-tree > .structure-chapter[data-node-id="${id}"]`) !== null, VILLAGE);
    const structure = await leaveAndRead<{ id: string; parentId: string | null; order: number }[]>(opened, 'structure');
    expect(structure.map((n) => [n.id, n.parentId])).toEqual([
      [PART_ONE, null],
      [FERRY, PART_ONE],
      [PART_TWO, null],
      [UPSTREAM, PART_TWO],
      [VILLAGE, null],
    ]);
    await opened.context.close();
  });
});
