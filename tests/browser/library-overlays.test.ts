// The overlay layer and the library's boxes (new book, rename, import, search) in
// headless Chromium, driven by keyboard and pointer as a writer would.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium, openFixture } from '../support/browser';
import type { SearchHit } from '../../ui/storage';

let browser: Browser;
let page: Page;

const calls = () => page.evaluate(() => (window as any).libraryTest.calls.splice(0));
const showing = () => page.evaluate(() => (window as any).libraryTest.layer.showing as boolean);
const open = (name: string, ...args: unknown[]) =>
  page.evaluate(([n, a]) => (window as any).libraryTest[n as string](...(a as unknown[])), [name, args] as const);
const focused = () => page.evaluate(() => document.activeElement?.className ?? '');

beforeAll(async () => {
  browser = await launchChromium();
  ({ page } = await openFixture(browser, 'tests/browser/fixtures/library-home.ts', 'libraryTest'));
  await page.evaluate(() => {
    // the key the window-wide handler would see if the layer let Escape through
    (window as any).escapesSeen = 0;
    window.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') (window as any).escapesSeen++;
    });
  });
});

afterAll(async () => {
  await browser?.close();
});

beforeEach(async () => {
  await page.evaluate(() => {
    const t = (window as any).libraryTest;
    t.layer.hide();
    t.renderLibrary({ mainCards: [], shelfCards: [], continueCard: null });
    t.calls.length = 0;
    t.searches.length = 0;
    (window as any).escapesSeen = 0;
  });
});

describe('the overlay layer', () => {
  it('shows one box at a time over a dimmed window and empties when hidden', async () => {
    await open('openNewBook');
    expect(await showing()).toBe(true);
    const layer = await page.locator('#overlay').evaluate((l) => ({ position: getComputedStyle(l).position, inset: l.getBoundingClientRect().toJSON(), bg: getComputedStyle(l).backgroundColor }));
    expect(layer.position).toBe('fixed');
    expect([layer.inset.width, layer.inset.height]).toEqual([1280, 800]);
    expect(layer.bg).not.toBe('rgba(0, 0, 0, 0)');
    await open('openRename', 'Salt');
    expect(await page.locator('#overlay > *').count()).toBe(1);
    expect(await page.locator('#overlay [role="dialog"][aria-modal="true"] input').inputValue()).toBe('Salt');
    await page.evaluate(() => (window as any).libraryTest.layer.hide());
    expect(await showing()).toBe(false);
    expect(await page.locator('#overlay').evaluate((l) => [l.childElementCount, getComputedStyle(l).display])).toEqual([0, 'none']);
  });

  it('closes on Escape typed in a field without letting the key reach the screen, and gives the focus back', async () => {
    await page.getByRole('button', { name: 'New manuscript' }).focus();
    await open('openNewBook');
    await page.keyboard.type('Half a title');
    await page.keyboard.press('Escape');
    expect(await showing()).toBe(false);
    expect(await page.evaluate(() => (window as any).escapesSeen)).toBe(0);
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('New manuscript');
    expect(await calls()).toEqual([]);
  });

  it('keeps Tab inside the box', async () => {
    await open('openRename', 'Salt');
    const stops: string[] = [];
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('Tab');
      stops.push(await page.evaluate(() => document.activeElement?.textContent || (document.activeElement as HTMLInputElement).value));
    }
    expect(stops).toEqual(['Cancel', 'Save', 'Salt', 'Cancel']);
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Save');
  });
});

describe('the new-book box', () => {
  it('asks for a title in a focused field without autocomplete', async () => {
    await open('openNewBook');
    expect(await page.locator('.ol-box label').textContent()).toBe('Book title');
    expect(await page.locator('.ol-box button').allTextContents()).toEqual(['Cancel', 'Create']);
    expect(await focused()).toContain('ol-field');
    expect(await page.locator('.ol-box input').getAttribute('autocomplete')).toBe('off');
    const widths = await page.locator('.ol-box input').evaluate((i) => [i.getBoundingClientRect().width, i.parentElement!.getBoundingClientRect().width]);
    expect(widths[0]).toBe(widths[1]);
  });


  it('closes and hands over the trimmed title on Create or Enter; Cancel closes without effect', async () => {
    await open('openNewBook');
    await page.keyboard.type('  a/b  ');
    await page.getByRole('button', { name: 'Create' }).click();
    expect(await showing()).toBe(false);
    await open('openNewBook');
    await page.keyboard.type('<i>The Orchard</i>');
    await page.keyboard.press('Enter');
    await open('openNewBook');
    await page.keyboard.type('never');
    await page.getByRole('button', { name: 'Cancel' }).click();
    expect(await showing()).toBe(false);
    expect(await calls()).toEqual([['onCreate', 'a/b'], ['onCreate', '<i>The Orchard</i>']]);
  });
});

describe('the rename box', () => {
  it('holds the current title and hands over the trimmed field, staying open for the controller to close', async () => {
    await open('openRename', 'Salt <b>& pepper</b>');
    expect(await page.locator('.ol-box label').textContent()).toBe('Manuscript title');
    expect(await page.locator('.ol-box input').inputValue()).toBe('Salt <b>& pepper</b>');
    expect(await page.locator('.ol-box button').allTextContents()).toEqual(['Cancel', 'Save']);
    await page.keyboard.type('  Sea salt  ');
    await page.getByRole('button', { name: 'Save' }).click();
    await page.keyboard.press('Enter');
    expect(await calls()).toEqual([['onSave', 'Sea salt'], ['onSave', 'Sea salt']]);
    expect(await showing()).toBe(true);
    await page.getByRole('button', { name: 'Cancel' }).click();
    expect(await showing()).toBe(false);
    expect(await calls()).toEqual([]);
  });

});

describe('a title box given an empty title', () => {
  it.each([
    { box: 'openNewBook', title: undefined, button: 'Create' },
    { box: 'openRename', title: 'Salt', button: 'Save' },
  ])('$box refuses it under the field, stays open, and hands nothing over', async ({ box, title, button }) => {
    await open(box, title);
    await page.keyboard.press('Backspace');
    await page.getByRole('button', { name: button }).click();
    await page.keyboard.type('   ');
    await page.keyboard.press('Enter');
    expect(await calls()).toEqual([]);
    expect(await showing()).toBe(true);
    expect(await focused()).toContain('ol-field');
    const field = page.locator('.ol-box input');
    expect(await field.getAttribute('aria-invalid')).toBe('true');
    const refusal = page.locator(`#${await field.getAttribute('aria-describedby')}`);
    expect(await refusal.textContent()).toBe('Enter a book title.');
    expect(await refusal.isVisible()).toBe(true);
    // typing again takes the refusal away
    await page.keyboard.type('Sea');
    expect(await refusal.isVisible()).toBe(false);
  });
});

describe('the import box', () => {
  const books = [
    { id: 'a', label: 'The Orchard' },
    { id: 'b', label: '<b>Salt</b>' },
  ];

  it('lists the books and "New manuscript", the new one chosen at first', async () => {
    await open('openImport', books);
    expect(await page.locator('.ol-box h2').textContent()).toBe('Where should this text file go?');
    expect(await page.locator('.ol-choice').allTextContents()).toEqual(['The Orchard', '<b>Salt</b>', 'New manuscript']);
    expect(await page.locator('.ol-choice b').count()).toBe(0);
    expect(await page.locator('.ol-box button').allTextContents()).toEqual(['Cancel', 'Choose file…']);
    expect(await page.getByRole('radio', { name: 'New manuscript' }).isChecked()).toBe(true);
  });

  it.each([
    { pick: 'The Orchard', chosen: 'a' },
    { pick: '<b>Salt</b>', chosen: 'b' },
    { pick: 'New manuscript', chosen: null },
  ])('"Choose file…" with $pick closes and hands over $chosen', async ({ pick, chosen }) => {
    await open('openImport', books);
    await page.getByRole('radio', { name: pick }).check();
    await page.getByRole('button', { name: 'Choose file…' }).click();
    expect(await showing()).toBe(false);
    expect(await calls()).toEqual([['onChoose', chosen]]);
  });

  it('is worked from the keyboard, and with no books offers only a new manuscript', async () => {
    await open('openImport', books);
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    expect(await calls()).toEqual([['onChoose', 'b']]);
    await open('openImport', []);
    expect(await page.locator('.ol-choice').allTextContents()).toEqual(['New manuscript']);
    await page.getByRole('button', { name: 'Cancel' }).click();
    expect(await showing()).toBe(false);
    expect(await calls()).toEqual([]);
  });
});

describe('the search box', () => {
  const hit = (bookTitle: string, snippet: string, kind: SearchHit['kind'] = 'sheet'): SearchHit => ({
    bookId: `id-${bookTitle}`,
    bookTitle,
    kind,
    label: kind === 'sheet' ? 'Sheet' : kind === 'scene' ? 'Scene' : kind === 'note' ? 'Desk' : 'Title page',
    snippet,
  });
  const answer = (index: number, hits: SearchHit[]) =>
    page.evaluate(([i, h]) => (window as any).libraryTest.searches.at(i as number).answer(h), [index, hits] as const);
  const shown = () => page.locator('.ol-hit').allTextContents();
  // what an answer sets off runs in the promise's continuations, all of them before the page's next task
  const settle = () => page.evaluate(() => new Promise((r) => setTimeout(r, 0)));

  it('opens with a focused field, its placeholder and no hits', async () => {
    await open('openSearch');
    expect(await page.locator('.ol-search input').getAttribute('placeholder')).toBe('Find a spark, note, scene, or text…');
    expect(await focused()).toContain('ol-search__field');
    expect(await shown()).toEqual([]);
  });

  it('shows each hit as the book in bold, its label, " · " and the snippet, as plain text', async () => {
    await open('openSearch');
    await page.keyboard.type('s');
    await answer(0, [hit('Salt', 'the sea <img src=x onerror="window.pwned=1">'), hit('<b>Orchard</b>', 'Storm', 'scene')]);
    await settle();
    expect(await shown()).toEqual(['Salt Sheet · the sea <img src=x onerror="window.pwned=1">', '<b>Orchard</b> Scene · Storm']);
    expect(await page.locator('.ol-hit b').allTextContents()).toEqual(['Salt', '<b>Orchard</b>']);
    expect(await page.locator('.ol-hit img').count()).toBe(0);
    expect(await page.evaluate(() => (window as any).pwned)).toBeUndefined();
  });

  it('never lets an earlier search replace the hits of a later one', async () => {
    await open('openSearch');
    await page.keyboard.type('st');
    expect((await calls()).map((c: unknown[]) => c[1])).toEqual(['s', 'st']);
    await answer(1, [hit('Later', 'st')]);
    await settle();
    await answer(0, [hit('Earlier', 's')]);
    await settle();
    expect(await shown()).toEqual(['Later Sheet · st']);
  });

  it('shows an earlier search while a later one is still running, then the later one', async () => {
    await open('openSearch');
    await page.keyboard.type('st');
    await answer(0, [hit('Earlier', 's')]);
    await settle();
    expect(await shown()).toEqual(['Earlier Sheet · s']);
    await answer(1, [hit('Later', 'st')]);
    await settle();
    expect(await shown()).toEqual(['Later Sheet · st']);
  });

  it('shows no hits for an empty or blank query, even when an earlier search answers afterwards', async () => {
    await open('openSearch');
    await page.keyboard.type('s');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('   ');
    await answer(0, [hit('Salt', 's')]);
    await settle();
    expect(await shown()).toEqual([]);
    expect((await calls()).map((c: unknown[]) => c[1])).toEqual(['s']);
  });

  it('says when a search fails', async () => {
    await open('openSearch');
    await page.keyboard.type('s');
    await page.evaluate(() => (window as any).libraryTest.searches[0].fail('library.json: could not read the file'));
    await settle();
    expect(await page.locator('.ol-hits__failed').textContent()).toBe('Could not search: library.json: could not read the file');
  });

  it('closes and hands over the hit that was clicked, or chosen from the keyboard', async () => {
    const hits = [hit('Salt', 'one'), hit('Orchard', 'two', 'scene')];
    await open('openSearch');
    await page.keyboard.type('o');
    await answer(-1, hits);
    await settle();
    await page.locator('.ol-hit button').nth(1).click();
    expect(await showing()).toBe(false);
    await open('openSearch');
    await page.keyboard.type('o');
    await answer(-1, hits);
    await settle();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Enter');
    await open('openSearch');
    await page.keyboard.type('o');
    await answer(-1, hits);
    await settle();
    await page.keyboard.press('Enter');
    const handed = (await calls()).filter((c: unknown[]) => c[0] === 'onHit').map((c: unknown[]) => c[1]);
    expect(handed).toEqual([hits[1], hits[0], hits[0]]);
  });

  it('closes on a click on the dimmed backdrop, not on a click inside the box', async () => {
    await open('openSearch');
    await page.locator('.ol-search input').click();
    expect(await showing()).toBe(true);
    await page.mouse.click(20, 780);
    expect(await showing()).toBe(false);
    await open('openNewBook');
    await page.mouse.click(20, 780);
    expect(await showing()).toBe(true);
  });
});

describe('the brand', () => {
  it('draws the maker’s badge at its height, credits the maker and opens the website from keyboard and pointer', async () => {
    await page.evaluate(() => (window as any).libraryTest.showBadge(40));
    const badge = page.locator('.makers-badge');
    expect(await badge.textContent()).toBe('made by folioloom');
    expect(await badge.evaluate((b) => [b.getBoundingClientRect().height, getComputedStyle(b).opacity, getComputedStyle(b).borderTopLeftRadius])).toEqual([40, '0.72', '999px']);
    await badge.focus();
    await page.keyboard.press('Enter');
    await badge.click();
    expect(await calls()).toEqual([['openWebsite'], ['openWebsite']]);
  });

  it.each(['horizontal-dark', 'horizontal-light', 'stacked-dark', 'stacked-light'])('serves the %s lockup', async (kind) => {
    await page.evaluate((k) => (window as any).libraryTest.showLockup(k, 72), kind);
    const image = page.locator('#screen-root img');
    await image.evaluate((img: HTMLImageElement) => img.decode());
    expect(await image.evaluate((img: HTMLImageElement) => [img.alt, img.naturalWidth > 0, img.getBoundingClientRect().height])).toEqual(['folioloom', true, 72]);
  });
});
