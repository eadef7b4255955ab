// Unsorted in headless Chromium: sheets written to a real folder of the origin's private
// file system, laid out in the grid, dragged, glued, opened and sent to Cut.
import { describe, expect, it } from 'vitest';
import type { ViewsFixture } from './fixtures/book-views';
import { useViewsPage } from './views-page';

declare global {
  interface Window {
    shown: { sheetIds: string[] };
  }
}

const views = useViewsPage();

/** Writes the sheets into Unsorted, gives the listed ones their stack, renders and waits for the visible previews. */
async function unsorted(sheets: (string | null)[], stacks: Record<number, string> = {}): Promise<string[]> {
  return views.page.evaluate(
    async ({ sheets, stacks }) => {
      const v = window.views;
      const store = await v.freshStore();
      const { open } = await v.makeBook(store, { unsorted: sheets });
      const ids = open.order.unsorted;
      for (const [index, stack] of Object.entries(stacks)) v.stacks.set(ids[Number(index)]!, stack);
      v.renderUnsorted(open, store);
      window.shown = { sheetIds: ids };
      const deadline = Date.now() + 5000;
      while (document.querySelector('.unsorted-preview.is-pending') && Date.now() < deadline) {
        const pending = [...document.querySelectorAll('.unsorted-preview.is-pending')];
        const missing = sheets.filter((s) => s === null).length;
        if (pending.length <= missing) break;
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      return ids;
    },
    { sheets, stacks },
  );
}

const items = () =>
  views.page.$$eval('.unsorted-item', (all) =>
    all.map((item) => ({
      left: (item as HTMLElement).style.left,
      top: (item as HTMLElement).style.top,
      ids: (item.querySelector('.sheet-card') as HTMLElement).dataset.sheetIds ?? (item.querySelector('.sheet-card') as HTMLElement).dataset.sheetId,
      previews: [...item.querySelectorAll('.unsorted-preview')].map((box) => box.textContent!.split('\n').map((line) => line.trim()).join('|')),
    })),
  );

async function centre(index: number): Promise<{ x: number; y: number }> {
  const box = (await views.page.locator('.unsorted-item').nth(index).boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function drag(from: { x: number; y: number }, to: { x: number; y: number }): Promise<void> {
  const mouse = views.page.mouse;
  await mouse.move(from.x, from.y);
  await mouse.down();
  await mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 3 });
  await mouse.move(to.x, to.y, { steps: 3 });
  await mouse.up();
}

describe('Unsorted', () => {
  it('lays the groups out in the grid slots with their previews, stacks as one card, a missing sheet keeping "…"', async () => {
    const ids = await unsorted(['First line\n\n  second   \nthird\nfourth\nfifth', '', 'a', 'b', 'c', null], { 2: 's', 3: 's' });
    const shown = await items();
    expect(shown.map((item) => [item.left, item.top])).toEqual([
      ['22px', '23px'],
      ['167px', '24px'],
      ['312px', '25px'],
      ['457px', '26px'],
      ['25px', '219px'],
    ]);
    expect(shown[0]!.previews).toEqual(['First line|second|third|fourth']);
    expect(shown[1]!.previews).toEqual(['Blank sheet']);
    expect(shown[2]).toMatchObject({ ids: `${ids[2]} ${ids[3]}`, previews: ['a', 'b'] });
    expect(shown[4]!.previews).toEqual(['…']);
    const sizes = await views.page.$$eval('.unsorted-item', (all) => all.map((item) => [(item as HTMLElement).style.width, (item as HTMLElement).style.height]));
    expect(sizes[2]).toEqual(['133px', '180px']);
    expect(sizes[0]).toEqual(['123px', '174px']);
  });

  it('leaves a card where it lies after a press that moves 4 pixels, and lets it spring back from empty desk', async () => {
    await unsorted(['a', 'b']);
    const before = await items();
    const start = await centre(0);
    await drag(start, { x: start.x + 4, y: start.y + 4 });
    expect(await items()).toEqual(before);
    await drag(start, { x: start.x + 20, y: start.y + 420 });
    expect(await items()).toEqual(before);
    expect(await views.calls()).toEqual([]);
    expect(await views.page.$$('.is-stack-target')).toHaveLength(0);
  });

  it('glues a card dropped onto another card, marking the target while it hovers', async () => {
    const ids = await unsorted(['a', 'b', 'c', 'd'], { 2: 'st', 3: 'st' });
    const from = await centre(0);
    const onto = await centre(2);
    const mouse = views.page.mouse;
    await mouse.move(from.x, from.y);
    await mouse.down();
    await mouse.move(onto.x - 10, onto.y, { steps: 6 });
    expect(await views.page.$$eval('.is-stack-target', (marked) => marked.map((m) => (m as HTMLElement).dataset.sheetId))).toEqual([ids[2]]);
    await mouse.up();
    expect(await views.calls()).toEqual([['onGlueSheets', [ids[0]], [ids[2], ids[3]]]]);
    expect(await views.page.$$('.is-stack-target')).toHaveLength(0);
  });

  it('glues a card onto the next one from its menu with the keyboard, as a drop would; the last card offers no such thing', async () => {
    const ids = await unsorted(['a', 'b', 'c'], { 1: 's', 2: 's' });
    const menuItems = () => views.page.$$eval('.card-menu [role="menuitem"]', (all) => all.map((item) => item.textContent));
    await views.page.locator('.unsorted-item .sheet-card').nth(1).focus();
    await views.page.keyboard.press('Shift+F10');
    expect(await menuItems()).not.toContain('Glue onto the next card');
    await views.page.keyboard.press('Escape');
    await views.page.locator('.unsorted-item .sheet-card').nth(0).focus();
    await views.page.keyboard.press('Shift+F10');
    expect((await menuItems())[0]).toBe('Glue onto the next card');
    await views.page.keyboard.press('Enter');
    expect(await views.calls()).toEqual([['onGlueSheets', [ids[0]], [ids[1], ids[2]]]]);
  });

  it('opens the first sheet of a card on a double-click, once', async () => {
    const ids = await unsorted(['a', 'b', 'c'], { 1: 's', 2: 's' });
    await views.page.locator('.unsorted-item').nth(1).dblclick();
    expect(await views.calls()).toEqual([['onUnsortedOpenSheet', ids[1]]]);
  });

  it('offers Unstack, the formats, Earlier versions and Move to cut in the card menu, and a new sheet from "+"', async () => {
    const ids = await unsorted(['a', 'b', 'c'], { 1: 's', 2: 's' });
    await views.page.locator('.unsorted-item').nth(1).click({ button: 'right' });
    expect(await views.page.$$eval('.card-menu [role="menuitem"]', (all) => all.map((item) => item.textContent))).toEqual([
      'Unstack',
      'PDF',
      'DOCX',
      'EPUB',
      'TXT',
      'MD',
      'Earlier versions\u2026',
      'Move to cut',
    ]);
    await views.page.click('.card-menu >> text=Move to cut');
    await views.page.locator('.unsorted-item').nth(1).click({ button: 'right' });
    await views.page.click('.card-menu >> text=Unstack');
    await views.page.locator('.unsorted-item').nth(0).click({ button: 'right' });
    await views.page.click('.card-menu >> text=TXT');
    await views.page.click('button[aria-label="Add sheet"]');
    expect(await views.calls()).toEqual([
      ['onCutSheets', [ids[1], ids[2]], 'Unsorted'],
      ['onUnstackSheets', 's', [ids[1], ids[2]]],
      ['onExportSheets', [ids[0]], 'txt'],
      ['onUnsortedAddSheet'],
    ]);
  });

  it('scrolls the desk when the writer drags the bare desk', async () => {
    await unsorted(Array.from({ length: 24 }, (_, i) => `sheet ${i}`));
    await drag({ x: 1000, y: 600 }, { x: 1000, y: 400 });
    expect(await views.page.$eval('.grid-desk', (desk) => desk.scrollTop)).toBe(200);
    expect(await views.calls()).toEqual([]);
  });

  it('reads previews only as their cards come near the view', async () => {
    const count = 100;
    await unsorted(Array.from({ length: count }, (_, i) => `sheet ${i}`));
    const pendingAtFirst = await views.page.$$eval('.unsorted-preview.is-pending', (all) => all.length);
    expect(pendingAtFirst).toBeGreaterThan(count / 2);
    await views.page.$eval('.grid-desk', (desk) => desk.scrollTo(0, desk.scrollHeight));
    await views.page.waitForFunction(() => !document.querySelectorAll('.unsorted-preview')[99]!.classList.contains('is-pending'));
    expect(await views.page.$eval('.unsorted-item:last-child .unsorted-preview', (box) => box.textContent!.trim())).toBe('sheet 99');
  });
});

export type { ViewsFixture };
