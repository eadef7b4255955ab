// The desk in the whole program, driven with the mouse: a paper dragged onto another is
// glued into a stack, a thread drawn from port to port and removed again, a note card
// pushed past the edge; then the book is left and the desk read back from disk.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium } from '../support/browser';
import { centre, dragTo, leaveAndRead, openSeededBook, readRecord } from './book-space-support';

let browser: Browser;
beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
});

interface StoredDesk {
  items: { id: string; kind: string; x: number; y: number; sheetId: string | null; sheetIds?: string[]; color: string; text: string; tags: string[] }[];
  links: { id: string; fromId: string; toId: string; fromSide: string; toSide: string }[];
}

const item = (id: string, kind: 'paper' | 'sticker', x: number, y: number, extra: Record<string, unknown> = {}) => ({
  id,
  kind,
  x,
  y,
  rotation: 0,
  color: kind === 'paper' ? '#e8dcc4' : '#f5e6a8',
  text: '',
  tags: [],
  nearSceneId: null,
  sheetId: null,
  createdAt: 1,
  ...extra,
});

const desk = () => ({
  title: 'Desk book',
  order: { byScene: {}, unsorted: ['a', 'b'] },
  sheets: [
    { id: 'a', text: 'Paper A' },
    { id: 'b', text: 'Paper B' },
  ],
  desk: {
    items: [item('note', 'sticker', 40, 40, { text: 'A note' }), item('pa', 'paper', 400, 60, { sheetId: 'a' }), item('pb', 'paper', 700, 60, { sheetId: 'b' })],
    links: [],
  },
});

const at = (id: string) => `.desk-item[data-item-id="${id}"]`;

async function port(page: Page, id: string, side: string): Promise<{ x: number; y: number }> {
  await page.hover(at(id));
  return centre(page, `${at(id)} .desk-port[data-side="${side}"]`);
}

describe('working on the desk', () => {
  it('glues a paper dropped onto another, ties and unties a thread, and keeps it all on disk', async () => {
    const opened = await openSeededBook(browser, desk());
    const { page } = opened;
    await page.locator('.desk-view').waitFor();

    // a thread from the note's east port to paper A's west port
    await dragTo(page, await port(page, 'note', 'e'), await port(page, 'pa', 'w'));
    await page.locator('.desk-thread').waitFor();
    // drawn again the same way: still one thread
    await dragTo(page, await port(page, 'note', 'e'), await port(page, 'pa', 'w'));
    expect(await page.locator('.desk-thread').count()).toBe(1);
    // released over bare desk far from every item: nothing
    await dragTo(page, await port(page, 'note', 's'), { x: 300, y: 600 });
    expect(await page.locator('.desk-thread').count()).toBe(1);

    // selected with a click on the thread, Escape deselects and the book stays open
    const mid = await page.evaluate(() => {
      const path = document.querySelector<SVGPathElement>('.desk-thread__hit')!;
      const point = path.getPointAtLength(path.getTotalLength() / 2);
      const box = path.ownerSVGElement!.getBoundingClientRect();
      return { x: box.left + point.x, y: box.top + point.y };
    });
    await page.mouse.click(mid.x, mid.y);
    await page.locator('.desk-thread.is-selected').waitFor();
    await page.keyboard.press('Escape');
    expect(await page.locator('.desk-thread.is-selected').count()).toBe(0);
    expect(await page.locator('.desk-view').count()).toBe(1);
    // the window losing focus saves at once
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await expect
      .poll(async () => (await readRecord<StoredDesk>(opened, 'desk')).links.map((l) => [l.fromId, l.fromSide, l.toId, l.toSide]), { timeout: 15_000 })
      .toEqual([['note', 'e', 'pa', 'w']]);

    // selected again and removed with Delete
    await page.mouse.click(mid.x, mid.y);
    await page.locator('.desk-thread.is-selected').waitFor();
    await page.keyboard.press('Delete');
    expect(await page.locator('.desk-thread').count()).toBe(0);

    // the note pushed past the left edge stops at 0
    const note = await centre(page, at('note'));
    await dragTo(page, note, { x: note.x - 400, y: note.y + 30 });

    // paper B dropped over most of paper A: B is glued onto A
    const a = await centre(page, at('pa'));
    await dragTo(page, await centre(page, at('pb')), { x: a.x + 20, y: a.y + 10 });
    await page.locator(`${at('pa')} .sheet-card--stack`).waitFor();
    expect(await page.locator(at('pb')).count()).toBe(0);

    const stored = await leaveAndRead<StoredDesk>(opened, 'desk');
    expect(stored.links).toEqual([]);
    expect(stored.items.map((i) => [i.id, i.sheetIds ?? null])).toEqual([
      ['note', null],
      ['pa', ['a', 'b']],
    ]);
    const movedNote = stored.items.find((i) => i.id === 'note')!;
    // 30 down and the last pixel of the drag
    expect([movedNote.x, movedNote.y]).toEqual([0, 71]);
    const sheets = await Promise.all(['a', 'b'].map((id) => readRecord<{ stackId: string | null }>(opened, `sheets/${id}`)));
    expect(sheets[0]!.stackId).not.toBeNull();
    expect(sheets[1]!.stackId).toBe(sheets[0]!.stackId);
    await opened.context.close();
  });

  it('starts a new thread from a dot that an existing thread is tied to, instead of selecting that thread', async () => {
    const seeded = desk();
    seeded.desk.links = [{ id: 'l1', fromId: 'note', toId: 'pa', fromSide: 'e', toSide: 'w' }] as never;
    const opened = await openSeededBook(browser, seeded);
    const { page } = opened;
    await page.locator('.desk-thread').waitFor();
    // the tied dot lies under the thread's wide, invisible edge: pressed, it draws a second thread
    await dragTo(page, await port(page, 'pa', 'w'), await port(page, 'pb', 'w'));
    expect(await page.locator('.desk-thread.is-selected').count()).toBe(0);
    expect(await page.locator('.desk-thread').count()).toBe(2);
    const stored = await leaveAndRead<StoredDesk>(opened, 'desk');
    expect(stored.links.map((l) => [l.fromId, l.fromSide, l.toId, l.toSide])).toEqual([
      ['note', 'e', 'pa', 'w'],
      ['pa', 'w', 'pb', 'w'],
    ]);
    await opened.context.close();
  });

  it('adds a card and a sheet from the + menu at the first free place, and colours, tags and links a card from its menu', async () => {
    const opened = await openSeededBook(browser, {
      title: 'Empty desk',
      structure: [{ id: 'ch', kind: 'scene', title: 'Opening', intent: '', change: '', parentId: null, order: 0 }],
    });
    const { page } = opened;
    await page.locator('.desk-view').waitFor();
    await page.getByRole('button', { name: 'Add' }).click();
    await page.getByRole('menuitem', { name: 'Card' }).click();
    await page.locator('.desk-item--sticker').waitFor();
    await page.getByRole('button', { name: 'Add' }).click();
    await page.getByRole('menuitem', { name: 'Sheet' }).click();
    await page.locator('.desk-item--paper').waitFor();
    // the automatic save says "Saved" on the strip at the foot, beside the desk's hint, not over it
    await page.locator('.status-strip:not([hidden])').waitFor();
    const [hint, strip] = await Promise.all(['.desk-foot__hint', '.status-strip'].map((selector) => page.locator(selector).boundingBox()));
    expect(hint!.y + hint!.height).toBeLessThanOrEqual(strip!.y);

    // typed into the card after a double-click
    await page.locator('.desk-item--sticker').dblclick();
    await page.keyboard.type('Who rows the ferry?');
    await page.keyboard.press('Escape');
    expect(await page.locator('.book-screen').count()).toBe(1);

    await page.locator('.desk-item--sticker').click({ button: 'right' });
    const menu = page.getByRole('dialog', { name: 'Note' });
    await menu.locator('.sticker-menu__input').fill(' river , ,ferry,  ');
    await menu.locator('.sticker-menu__input').press('Enter');
    await menu.locator('.sticker-menu__select').selectOption({ label: 'Opening' });
    await menu.locator('.sticker-menu__swatch[data-color="#f5c4d4"]').click();
    expect(await menu.count()).toBe(1);
    await page.mouse.click(900, 600);
    expect(await menu.count()).toBe(0);

    const stored = await leaveAndRead<StoredDesk & { items: { nearSceneId: string | null }[] }>(opened, 'desk');
    const [card, paper] = stored.items;
    expect([card!.kind, card!.x, card!.y, card!.text, card!.tags, card!.color, card!.nearSceneId]).toEqual(['sticker', 22, 23, 'Who rows the ferry?', ['river', 'ferry'], '#f5c4d4', 'ch']);
    expect(paper!.kind).toBe('paper');
    const sheet = await readRecord<{ sceneId: string | null; sheet: { cols: number; rows: number } }>(opened, `sheets/${paper!.sheetId}`);
    expect([sheet.sceneId, sheet.sheet.cols, sheet.sheet.rows]).toEqual([null, 82, 70]);
    const order = await readRecord<{ unsorted: string[] }>(opened, 'order');
    expect(order.unsorted).not.toContain(paper!.sheetId);
    await opened.context.close();
  });

  it("ties and cuts a thread from a note's menu and moves a paper with the keyboard alone", async () => {
    const opened = await openSeededBook(browser, desk());
    const { page } = opened;
    await page.locator(at('note')).focus();
    await page.keyboard.press('Shift+F10');
    const menu = page.getByRole('dialog', { name: 'Note' });
    const threads = menu.locator('.sticker-menu__threads');
    const groups = () => threads.evaluate((select) => [...select.querySelectorAll('optgroup')].map((g) => `${g.label}: ${[...g.children].map((o) => o.textContent).join(', ')}`));
    for (let i = 0; i < 30 && !(await threads.evaluate((select) => select === document.activeElement)); i++) await page.keyboard.press('Tab');
    expect(await groups()).toEqual(['Tie a thread to: Sheet: Paper A, Sheet: Paper B']);
    // the first choice below the prompt: Paper A
    await page.keyboard.press('ArrowDown');
    await expect.poll(() => page.locator('.desk-thread').count()).toBe(1);
    expect(await groups()).toEqual(['Tie a thread to: Sheet: Paper B', 'Cut the thread to: Sheet: Paper A']);
    await threads.selectOption({ label: 'Sheet: Paper B' });
    await threads.selectOption({ label: 'Sheet: Paper A' });
    await expect.poll(() => page.locator('.desk-thread').count()).toBe(1);
    expect(await groups()).toEqual(['Tie a thread to: Sheet: Paper A', 'Cut the thread to: Sheet: Paper B']);
    await page.keyboard.press('Escape');
    expect(await menu.count()).toBe(0);

    // a paper moved with the arrows, ten pixels a press and fifty with Shift, keeping the focus
    await page.locator(at('pa')).focus();
    for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'Shift+ArrowDown', 'ArrowUp']) await page.keyboard.press(key);
    expect(await page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.itemId)).toBe('pa');

    const stored = await leaveAndRead<StoredDesk>(opened, 'desk');
    expect(stored.links.map((link) => [link.fromId, link.fromSide, link.toId, link.toSide])).toEqual([['note', 'e', 'pb', 'w']]);
    expect(stored.items.filter((item) => item.id === 'pa').map((item) => [item.x, item.y])).toEqual([[430, 100]]);
    await opened.context.close();
  });
});
