// The library home and the setup screen in headless Chromium, drawn from given cards;
// every action is read back as the callback it raised.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium, openFixture } from '../support/browser';
import type { LibraryCard } from '../../ui/books/library-home';

let browser: Browser;
let page: Page;

const ID = {
  manila: 'b1a7c0de-0000-4000-8000-000000000001',
  kraft: 'b1a7c0de-0000-4000-8000-000000000002',
  red: 'b1a7c0de-0000-4000-8000-000000000007',
  green: 'b1a7c0de-0000-4000-8000-000000000004',
};

function card(id: string, updatedAt: number, changes: Partial<LibraryCard> = {}): LibraryCard {
  return { id, title: `Book ${id.slice(-1)}`, sheetCount: 2, sceneCount: 0, locationLabel: 'desk', updatedAt, isContinue: false, ...changes };
}

type View = { mainCards: LibraryCard[]; shelfCards: LibraryCard[]; continueCard: { title: string; meta: string; openedAt: number | null } | null };

async function render(view: View): Promise<void> {
  await page.evaluate((v) => (window as any).libraryTest.renderLibrary(v), view);
}

const calls = () => page.evaluate(() => (window as any).libraryTest.calls.splice(0));
const texts = (selector: string) => page.locator(selector).allTextContents();

/** A local time stamp in the page's own time zone. */
const localTime = (y: number, mo: number, d: number, h: number, mi: number) =>
  page.evaluate(([a, b, c, e, f]) => new Date(a!, b!, c!, e!, f!).getTime(), [y, mo, d, h, mi]);

beforeAll(async () => {
  browser = await launchChromium();
  ({ page } = await openFixture(browser, 'tests/browser/fixtures/library-home.ts', 'libraryTest'));
  await page.evaluate(() => document.fonts.ready);
});

afterAll(async () => {
  await browser?.close();
});

beforeEach(async () => {
  await page.keyboard.press('Escape');
  await page.evaluate(() => {
    const t = (window as any).libraryTest;
    t.layer.hide();
    t.calls.length = 0;
  });
});

describe('the library screen', () => {
  it('with no books shows the heading, the counts line and only the new-book card', async () => {
    await render({ mainCards: [], shelfCards: [], continueCard: null });
    expect(await texts('.lib-heading')).toEqual(['What shall we type today?']);
    expect(await texts('.lib-counts')).toEqual(['0 manuscripts in the library · 0 sheets']);
    expect(await page.locator('.lib-grid > li').count()).toBe(1);
    expect(await page.getByRole('button', { name: 'New manuscript' }).count()).toBe(1);
    expect(await texts('.lib-new__caption')).toEqual(['New bookCtrl+N']);
    expect(await page.locator('.lib-continue, .lib-shelf').count()).toBe(0);
  });

  it('counts one book of one sheet in the singular, as its caption says "1 sheet"', async () => {
    const at = await localTime(2026, 11, 14, 9, 5);
    await render({ mainCards: [card(ID.manila, at, { sheetCount: 1 })], shelfCards: [], continueCard: null });
    expect(await texts('.lib-counts')).toEqual(['1 manuscript in the library · 1 sheet']);
    expect(await texts('.lib-card__counts')).toEqual(['1 sheet']);
    expect(await texts('.lib-card__when')).toEqual(['Dec 14, 09:05 AM']);
  });

  it('captions chapters, sheets and the part and chapter of the last place', async () => {
    const at = await localTime(2026, 0, 3, 21, 40);
    await render({
      mainCards: [
        card(ID.manila, at, { sceneCount: 3, sheetCount: 12, locationLabel: 'One · Opening' }),
        card(ID.kraft, at - 1, { sceneCount: 1, sheetCount: 0 }),
      ],
      shelfCards: [],
      continueCard: null,
    });
    expect(await texts('.lib-card__counts')).toEqual(['3 scenes · 12 sheets · One · Opening', '1 scene · 0 sheets']);
    expect((await texts('.lib-card__when'))[0]).toBe('Jan 3, 09:40 PM');
  });

  it('labels the tape with the title in capitals, "untitled" for a blank title, and cuts a long one with an ellipsis', async () => {
    await render({
      mainCards: [
        card(ID.manila, 3, { title: '   ' }),
        card(ID.kraft, 2, { title: 'Salt' }),
        card(ID.red, 1, { title: 'The lighthouse keeper’s daughter and the winter orchard' }),
      ],
      shelfCards: [],
      continueCard: null,
    });
    expect(await texts('.lib-folder__tape')).toEqual(['untitled', 'Salt', 'The lighthouse keeper’s daughter and the winter orchard']);
    const tapes = await page.$$eval('.lib-folder__tape', (all) =>
      all.map((t) => ({ transform: getComputedStyle(t).textTransform, overflow: getComputedStyle(t).textOverflow, cut: t.scrollWidth > t.clientWidth })),
    );
    expect(tapes.map((t) => t.transform)).toEqual(['uppercase', 'uppercase', 'uppercase']);
    expect(tapes[2]).toEqual({ transform: 'uppercase', overflow: 'ellipsis', cut: true });
    expect(tapes[1]!.cut).toBe(false);
  });

  it('draws each folder in its colour and numbers it within its own list', async () => {
    await render({
      mainCards: [card(ID.manila, 30), card(ID.kraft, 10), card(ID.red, 20)],
      shelfCards: [card(ID.green, 5)],
      continueCard: null,
    });
    const folders = await page.$$eval('.lib-folder', (all) =>
      all.map((f) => ({
        colour: (f as HTMLElement).dataset.colour,
        number: f.querySelector('.lib-folder__number')!.textContent,
        front: getComputedStyle(f.querySelector('.lib-folder__front-bottom')!).stopColor,
        numberInk: getComputedStyle(f.querySelector('.lib-folder__number')!).color,
      })),
    );
    expect(folders.map((f) => [f.colour, f.number, f.front])).toEqual([
      ['manila', '№ 3', 'rgb(214, 189, 134)'],
      ['kraft', '№ 1', 'rgb(176, 134, 87)'],
      ['red', '№ 2', 'rgb(138, 74, 58)'],
      ['green', '№ 1', 'rgb(109, 120, 91)'],
    ]);
    // dark folders take their number in light ink
    const lightness = (rgb: string) => rgb.match(/\d+/g)!.slice(0, 3).reduce((s, v) => s + Number(v), 0);
    expect(lightness(folders[2]!.numberInk)).toBeGreaterThan(600);
    expect(lightness(folders[0]!.numberInk)).toBeLessThan(200);
  });

  it('shows titles, labels and snippets as plain text', async () => {
    const markup = '<img src=x onerror="window.pwned=1"><b>bold</b>';
    await render({
      mainCards: [card(ID.manila, 1, { title: markup, locationLabel: markup, isContinue: true })],
      shelfCards: [],
      continueCard: { title: markup, meta: markup, openedAt: 1 },
    });
    expect(await texts('.lib-folder__tape')).toEqual([markup]);
    expect(await texts('.lib-continue__title')).toEqual([markup]);
    expect(await texts('.lib-continue__meta')).toEqual([markup]);
    expect((await texts('.lib-card__counts'))[0]).toBe(`2 sheets · ${markup}`);
    expect(await page.locator('.lib-main img, .lib-main b:not(.lib-notes b)').count()).toBe(0);
    expect(await page.evaluate(() => (window as any).pwned)).toBeUndefined();
  });

  it('shows the continue card with its stamp and lifts the continue folder with "In progress"', async () => {
    const at = await localTime(2026, 11, 14, 9, 5);
    await render({
      mainCards: [card(ID.manila, at, { isContinue: true }), card(ID.kraft, at - 5)],
      shelfCards: [],
      continueCard: { title: 'The Orchard', meta: 'One · Opening · It was late', openedAt: at },
    });
    expect(await texts('.lib-continue__heading')).toEqual(['Continue typing']);
    expect(await texts('.lib-continue__title')).toEqual(['The Orchard']);
    expect(await texts('.lib-continue__meta')).toEqual(['One · Opening · It was late']);
    expect(await texts('.lib-continue__stamp')).toEqual(['Dec 14']);
    await page.getByRole('button', { name: 'To the typewriter' }).click();
    expect(await calls()).toEqual([['onContinue']]);
    expect(await texts('.lib-folder__stamp')).toEqual(['In progress']);
    const lift = await page.$$eval('.lib-folder', (all) => all.map((f) => new DOMMatrix(getComputedStyle(f).transform).m42));
    expect(lift).toEqual([-6, 0]);
  });

  it('leaves the stamp off a continue card without a time, and leaves the card out when there is none', async () => {
    await render({ mainCards: [card(ID.manila, 1)], shelfCards: [], continueCard: { title: 'X', meta: ' · ', openedAt: null } });
    expect(await page.locator('.lib-continue').count()).toBe(1);
    expect(await page.locator('.lib-continue__stamp').count()).toBe(0);
    await render({ mainCards: [card(ID.manila, 1)], shelfCards: [], continueCard: null });
    expect(await page.locator('.lib-continue').count()).toBe(0);
  });

  it('puts shelved books under "Shelf", faded and greyed, never lifted or stamped', async () => {
    await render({
      mainCards: [card(ID.manila, 2)],
      shelfCards: [card(ID.kraft, 9, { isContinue: true }), card(ID.red, 3)],
      continueCard: null,
    });
    expect(await texts('.lib-shelf__heading')).toEqual(['Shelf']);
    expect(await page.locator('.lib-grid--shelf .lib-folder').count()).toBe(2);
    const looks = await page.$$eval('.lib-grid--shelf .lib-folder', (all) =>
      all.map((f) => ({ opacity: getComputedStyle(f).opacity, filter: getComputedStyle(f).filter, lift: new DOMMatrix(getComputedStyle(f).transform).m42 })),
    );
    for (const look of looks) {
      expect(look.opacity).toBe('0.72');
      expect(look.filter).toContain('grayscale');
      expect(look.lift).toBe(0);
    }
    expect(await page.locator('.lib-grid--shelf .lib-folder__stamp').count()).toBe(0);
    expect(await page.$$eval('.lib-grid--shelf .lib-folder__number', (all) => all.map((n) => n.textContent))).toEqual(['№ 2', '№ 1']);
  });

  it('raises every header, card and badge action with the book it belongs to', async () => {
    await render({ mainCards: [card(ID.manila, 2)], shelfCards: [card(ID.kraft, 1)], continueCard: null });
    await page.locator('.lib-folder').first().click();
    await page.locator('.lib-grid--shelf .lib-folder').click();
    await page.getByRole('button', { name: 'New manuscript' }).click();
    for (const action of ['search', 'settings', 'about', 'import']) await page.click(`.lib-bar [data-action="${action}"]`);
    await page.locator('.makers-badge').click();
    expect(await calls()).toEqual([
      ['onOpen', ID.manila],
      ['onOpen', ID.kraft],
      ['onNew'],
      ['onSearch'],
      ['onSettings'],
      ['onAbout'],
      ['onImportText'],
      ['openWebsite'],
    ]);
    expect(await texts('.lib-bar__actions button')).toEqual(['SearchCtrl+K', 'Settings', 'About', 'Open text…']);
  });

  it('ends with the two notes, the path line in one line, and the maker’s badge 24 px high', async () => {
    await render({ mainCards: [], shelfCards: [], continueCard: null });
    expect(await texts('.lib-notes p')).toEqual([
      'All manuscripts live in the workspace folder on this computer.',
      'Path: library → Title page → Desk → Manuscript → typewriter.',
    ]);
    expect(await texts('.lib-notes b')).toEqual(['Title page', 'Desk', 'Manuscript']);
    const path = await page.locator('.lib-notes__path').boundingBox();
    expect(path!.height).toBeLessThan(24);
    expect(await page.locator('.lib-footer .makers-badge').evaluate((b) => b.getBoundingClientRect().height)).toBe(24);
  });

  it('shows the horizontal dark lockup 52 px high from the served images', async () => {
    await render({ mainCards: [], shelfCards: [], continueCard: null });
    const lockup = page.locator('.lib-bar img');
    await lockup.evaluate((img: HTMLImageElement) => img.decode());
    expect(await lockup.evaluate((img: HTMLImageElement) => ({ src: new URL(img.src).pathname, alt: img.alt, h: img.getBoundingClientRect().height, loaded: img.naturalWidth > 0 }))).toEqual({
      src: '/assets/lockup-horizontal-dark.svg',
      alt: 'folioloom',
      h: 52,
      loaded: true,
    });
  });
});

describe('the folder menu', () => {
  beforeEach(async () => {
    await render({ mainCards: [card(ID.manila, 2), card(ID.kraft, 1)], shelfCards: [card(ID.red, 1)], continueCard: null });
  });

  const menuItems = () => texts('.lib-menu [role="menuitem"]');

  it('opens at the pointer with the items of a main card, and each item raises its callback once', async () => {
    const expected = [
      ['Rename', 'onRename'],
      ['Move to shelf', 'onShelve'],
      ['Desk', 'onMaterial'],
      ['Manuscript', 'onRead'],
    ];
    for (const [label, callback] of expected) {
      const folder = (await page.locator('.lib-folder').nth(1).boundingBox())!;
      const at = { x: Math.round(folder.x + 60), y: Math.round(folder.y + 120) };
      await page.mouse.click(at.x, at.y, { button: 'right' });
      const corner = await page.locator('.lib-menu').evaluate((m: HTMLElement) => ({ x: parseFloat(m.style.left), y: parseFloat(m.style.top) }));
      expect(corner).toEqual(at);
      expect(await menuItems()).toEqual(expected.map(([l]) => l));
      await page.getByRole('menuitem', { name: label }).click();
      expect(await page.locator('.lib-menu').count()).toBe(0);
      expect(await calls()).toEqual([[callback, ID.kraft]]);
    }
  });

  it('offers "Return to desk" on a shelf card', async () => {
    await page.locator('.lib-grid--shelf .lib-folder').click({ button: 'right' });
    expect(await menuItems()).toEqual(['Return to desk']);
    await page.getByRole('menuitem', { name: 'Return to desk' }).click();
    expect(await calls()).toEqual([['onRestore', ID.red]]);
  });

  it('keeps one menu at a time and closes on the next click elsewhere without effect', async () => {
    await page.locator('.lib-folder').nth(0).click({ button: 'right' });
    await page.locator('.lib-folder').nth(1).click({ button: 'right' });
    expect(await page.locator('.lib-menu').count()).toBe(1);
    await page.mouse.click(5, 400);
    expect(await page.locator('.lib-menu').count()).toBe(0);
    expect(await calls()).toEqual([]);
  });

  it('goes away when the screen is drawn again', async () => {
    await page.locator('.lib-folder').nth(0).click({ button: 'right' });
    await page.evaluate(() => (window as any).libraryTest.renderSetup(null));
    expect(await page.locator('.lib-menu').count()).toBe(0);
  });

  it.each([
    { key: 'Shift+F10' },
    { key: 'ContextMenu' },
  ])('opens from the keyboard with $key and is worked with the arrow keys', async ({ key }) => {
    await page.locator('.lib-folder').nth(0).focus();
    await page.keyboard.press(key);
    expect(await menuItems()).toEqual(['Rename', 'Move to shelf', 'Desk', 'Manuscript']);
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Rename');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    expect(await calls()).toEqual([['onShelve', ID.manila]]);
    expect(await page.locator('.lib-menu').count()).toBe(0);
  });

  it('closes on Escape and gives the focus back to its folder', async () => {
    await page.locator('.lib-folder').nth(1).focus();
    await page.keyboard.press('Shift+F10');
    await page.keyboard.press('Escape');
    expect(await page.locator('.lib-menu').count()).toBe(0);
    expect(await page.evaluate(() => (document.activeElement as HTMLElement).dataset.bookId)).toBe(ID.kraft);
    expect(await calls()).toEqual([]);
  });
});

describe('the keyboard on the library', () => {
  it('reaches every control in order, opens a folder with Enter and shows where the focus is', async () => {
    await render({ mainCards: [card(ID.manila, 2)], shelfCards: [card(ID.kraft, 1)], continueCard: { title: 'T', meta: 'm', openedAt: 1 } });
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    const order: string[] = [];
    for (let i = 0; i < 9; i++) {
      await page.keyboard.press('Tab');
      order.push(
        await page.evaluate(() => {
          const a = document.activeElement as HTMLElement;
          return a.dataset.action ?? a.dataset.bookId ?? a.className;
        }),
      );
    }
    expect(order).toEqual(['search', 'settings', 'about', 'import', 'continue', 'new', ID.manila, ID.kraft, 'makers-badge']);
    const outline = await page.evaluate(() => getComputedStyle(document.activeElement!).outlineStyle);
    expect(outline).toBe('dashed');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter');
    expect(await calls()).toEqual([['onOpen', ID.kraft]]);
  });
});

describe('the setup screen', () => {
  it('asks where the books live and enables "Continue" once a path is shown', async () => {
    await page.evaluate(() => (window as any).libraryTest.renderSetup(null));
    expect(await texts('.lib-setup h1')).toEqual(['Where should your books live?']);
    expect(await texts('.lib-setup__lead')).toEqual(['Manuscripts, notes, and sheets stay in this folder on your computer.']);
    expect(await texts('.lib-setup__path')).toEqual(['No folder selected']);
    const go = page.locator('[data-action="go"]');
    expect(await go.textContent()).toBe('Continue');
    expect(await go.isDisabled()).toBe(true);
    await page.locator('[data-action="pick"]').click();
    expect(await page.locator('[data-action="pick"]').textContent()).toBe('Choose folder…');

    const path = '/home/writer/<b>Novels</b>/a folder with a long name/and deeper still';
    await page.evaluate((p) => (window as any).libraryTest.updateSetupPath(p), path);
    expect(await texts('.lib-setup__path')).toEqual([path]);
    expect(await page.locator('.lib-setup__path b').count()).toBe(0);
    expect(await go.isDisabled()).toBe(false);
    await go.click();
    expect(await calls()).toEqual([['onPick'], ['onContinue']]);

    await page.evaluate(() => (window as any).libraryTest.updateSetupPath(''));
    expect(await texts('.lib-setup__path')).toEqual(['No folder selected']);
    expect(await go.isDisabled()).toBe(true);
  });

  it('starts enabled with a chosen path', async () => {
    await page.evaluate(() => (window as any).libraryTest.renderSetup('/srv/books'));
    expect(await texts('.lib-setup__path')).toEqual(['/srv/books']);
    expect(await page.locator('[data-action="go"]').isDisabled()).toBe(false);
  });
});
