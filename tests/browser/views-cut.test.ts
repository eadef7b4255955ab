// Cut in headless Chromium: removed items of every kind, grouped by the action that
// removed them, each restorable by a double-click or its menu.
import { describe, expect, it } from 'vitest';
import type { CutEntry } from '../../ui/model';
import { useViewsPage } from './views-page';

const views = useViewsPage();

/** Builds the cut list in the page (sheets typed there) and renders it. */
async function cut(build: string): Promise<CutEntry[]> {
  return views.page.evaluate((source) => {
    const v = window.views;
    const entries = new Function('v', `return (${source})(v);`)(v) as CutEntry[];
    v.renderCut(entries);
    return entries;
  }, build);
}

const shown = () =>
  views.page.$$eval('.cut-item', (items) =>
    items.map((item) => ({
      kind: item.classList.contains('cut-note') ? 'note' : 'sheets',
      at: [(item as HTMLElement).style.left, (item as HTMLElement).style.top],
      text: item.classList.contains('cut-note')
        ? `${item.querySelector('.cut-note__header')!.textContent}|${item.querySelector('.cut-note__text')!.textContent}`
        : [...item.querySelectorAll('.sheet-card__preview')].map((box) => box.textContent!.trim()).join('|'),
      stack: item.querySelector('.sheet-card--stack') !== null,
    })),
  );

describe('Cut', () => {
  it('shows only "Empty." with nothing removed', async () => {
    await cut('() => []');
    expect(await views.page.textContent('.cut-view')).toBe('Empty.');
    expect(await views.page.$$('.cut-item')).toHaveLength(0);
  });

  it('groups the sheets of one removal into one stack card, newest first, beside cards and notes', async () => {
    const entries = await cut(`(v) => [
      v.newSheetCutEntry(v.typed('older'), 'Unsorted', 100),
      ...['one', 'two', 'three'].map((t) => v.newSheetCutEntry(v.typed(t), 'Structure', 300)),
      v.newSheetCutEntry(v.typed('same time, other origin'), 'Desk', 300),
      v.newStickerCutEntry({ ...v.newSticker(0, 0, '#f5c4d4'), text: 'A <b>card</b>' }, 'Desk', 400),
      { id: 'legacy', kind: 'note', origin: 'Desk', cutAt: 200, payload: { id: 'n', kind: 'note', text: 'Old note', tags: ['t'], nearSceneId: null, createdAt: 1 } },
    ]`);
    expect(await shown()).toEqual([
      { kind: 'note', at: ['22px', '23px'], text: 'Note…|A <b>card</b>', stack: false },
      { kind: 'sheets', at: ['167px', '24px'], text: 'one|two|three', stack: true },
      { kind: 'sheets', at: ['312px', '25px'], text: 'same time, other origin', stack: false },
      { kind: 'note', at: ['457px', '26px'], text: 'Note…|Old note', stack: false },
      { kind: 'sheets', at: ['25px', '219px'], text: 'older', stack: false },
    ]);
    expect(await views.page.$eval('.sheet-card--stack', (card) => (card as HTMLElement).dataset.stackId)).toBe(entries[1]!.id);
    expect(await views.page.$$('.cut-view b')).toHaveLength(0);
  });

  it('restores a whole group by a double-click, and any item through its menu', async () => {
    const entries = await cut(`(v) => [
      ...['one', 'two', 'three'].map((t) => v.newSheetCutEntry(v.typed(t), 'Structure', 300)),
      v.newStickerCutEntry(v.newSticker(0, 0), 'Desk', 200),
      { id: 'legacy', kind: 'note', origin: 'Desk', cutAt: 100, payload: { id: 'n', kind: 'note', text: 'Old', tags: [], nearSceneId: null, createdAt: 1 } },
    ]`);
    const group = entries.slice(0, 3).map((entry) => entry.id);
    const items = views.page.locator('.cut-item');
    await items.nth(0).dblclick();
    await items.nth(1).dblclick();
    await items.nth(2).click({ button: 'right' });
    expect(await views.page.$$eval('.card-menu [role="menuitem"]', (all) => all.map((item) => item.textContent))).toEqual(['Restore']);
    await views.page.click('.card-menu >> text=Restore');
    await items.nth(0).click({ button: 'right' });
    await views.page.click('.card-menu >> text=Restore');
    await items.nth(1).click({ button: 'right' });
    await views.page.mouse.click(5, 700);
    expect(await views.page.$$('.card-menu')).toHaveLength(0);
    expect(await views.calls()).toEqual([
      ['onRestoreCuts', group],
      ['onRestoreCuts', [entries[3]!.id]],
      ['onRestoreCuts', ['legacy']],
      ['onRestoreCuts', group],
    ]);
  });

  it('shows removed items whose records are damaged or of an unknown kind without dropping any', async () => {
    await cut(`(v) => [
      { id: 'no-sheet', kind: 'sheet', origin: 'Unsorted', cutAt: 50, payload: { id: 'gone' } },
      { id: 'no-payload', kind: 'sheet', origin: 'Unsorted', cutAt: 40, payload: null },
      { id: 'odd', kind: 'photo', origin: 'Desk', cutAt: 30, payload: { text: 'kept <i>text</i>' } },
      { id: 'bad-sticker', kind: 'sticker', origin: 'Desk', cutAt: 20, payload: { id: 's', text: 42, color: 'url(x)' } },
    ]`);
    const items = await shown();
    expect(items.map((item) => item.text)).toEqual(['…', '…', 'Note…|kept <i>text</i>', 'Note…|']);
    await views.page.locator('.cut-item').nth(2).dblclick();
    await views.page.locator('.cut-item').nth(2).click({ button: 'right' });
    expect(await views.page.$$('.card-menu')).toHaveLength(0);
    await views.page.locator('.cut-item').nth(3).dblclick();
    expect(await views.calls()).toEqual([['onRestoreCuts', ['bad-sticker']]]);
  });
});
