// Menus, hit tests and focus in the real window under Xvfb, with pointer and keys from the
// display server: the faults here were the window's own (the same steps passed in Chromium).
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { requireHostWindow, removeTempFolder } from './webdriver';
import { centreOf, createBook, sleep, startApp, toSpace, waitFor, xInput, type HostApp, type XInput } from './app-support';

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-menus-'));
const workspace = path.join(temp, 'workspace');
let app: HostApp;
let x: XInput;

const BOOK_SHOWN = "return !!document.querySelector('.book-top__title')";
const ADD_MENU_OPEN = (view: string) => `return !document.querySelector('${view} .add-menu__menu').hidden`;

beforeAll(async () => {
  requireHostWindow();
  app = await startApp({ dataHome: path.join(temp, 'data'), workspace });
  await createBook(app.session, 'Menus');
  x = xInput(app);
});
afterAll(async () => {
  await app?.stop();
  await removeTempFolder(temp);
});

/** The book on screen again, should a step before have left it for the library. */
async function inBook(): Promise<void> {
  await waitFor(app.session, `const shown = !!document.querySelector('.book-top__title'); if (!shown) document.querySelector('.lib-folder')?.click(); return shown;`);
}

async function chooseAdd(view: string, label: string): Promise<void> {
  const { session } = app;
  const button = await centreOf(session, `${view} .add-menu__button`);
  x.click(button.x, button.y);
  await waitFor(session, ADD_MENU_OPEN(view));
  await session.executeSync(
    `[...document.querySelectorAll('${view} .add-menu__item')].find((n) => n.textContent === ${JSON.stringify(label)}).setAttribute('data-test-add', '')`,
  );
  const item = await centreOf(session, '[data-test-add]');
  await session.executeSync("document.querySelector('[data-test-add]').removeAttribute('data-test-add')");
  x.click(item.x, item.y);
}

describe('menus and hit tests in the host window', () => {
  it('draws every chapter added on the structure where a press at its bar finds it', async () => {
    const { session } = app;
    await toSpace(session, 'structure', '.structure-view');
    for (const title of ['Alpha', 'Beta', 'Gamma']) {
      await chooseAdd('.structure-view', 'Chapter');
      await waitFor(session, "return document.activeElement?.getAttribute('aria-label') === 'Chapter title'");
      x.key('ctrl+a');
      x.key(...[...title], 'Return');
      await waitFor(session, `return [...document.querySelectorAll('.structure-chapter input')].some((f) => f.value === '${title}')`);
    }
    await sleep(300);
    const hits = await session.executeSync<Record<string, string>>(`
      const found = {};
      for (const field of document.querySelectorAll('.structure-chapter input')) {
        const bar = field.closest('.structure-chapter').firstElementChild;
        const box = bar.getBoundingClientRect();
        const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
        found[field.value] = hit && bar.contains(hit) ? 'bar' : String(hit?.className);
      }
      return found;`);
    expect(hits).toEqual({ Alpha: 'bar', Beta: 'bar', Gamma: 'bar' });
  });

  it('closes a "+" menu with Escape and keeps the book open, on the structure and the desk', async () => {
    const { session } = app;
    for (const [space, view] of [['structure', '.structure-view'], ['material', '.desk-view']] as const) {
      await toSpace(session, space, view);
      const button = await centreOf(session, `${view} .add-menu__button`);
      x.click(button.x, button.y);
      await waitFor(session, ADD_MENU_OPEN(view));
      x.key('Escape');
      await waitFor(session, `return document.querySelector('${view} .add-menu__menu').hidden`);
      expect(await session.executeSync<boolean>(BOOK_SHOWN)).toBe(true);
    }
  });

  it('shows no menu of the web view on a secondary click where the program has none', async () => {
    const { session } = app;
    await inBook();
    await toSpace(session, 'material', '.desk-view');
    const before = x.shownWindows();
    const box = await session.executeSync<{ x: number; y: number }>(
      "const box = document.querySelector('.desk-viewport').getBoundingClientRect(); return { x: box.right - 60, y: box.bottom - 60 };",
    );
    x.click(box.x, box.y, 3);
    await sleep(600);
    const shown = x.shownWindows();
    // a menu left open would take the next keys: it is closed before anything else is checked
    if (shown > before) x.key('Escape');
    expect(shown).toBe(before);
    expect(await session.executeSync<boolean>(BOOK_SHOWN)).toBe(true);
  });

  it('links a note to a chapter from its menu, by the pointer through the native list and by the keyboard', async () => {
    const { session } = app;
    await inBook();
    await toSpace(session, 'material', '.desk-view');
    await chooseAdd('.desk-view', 'Card');
    await waitFor(session, "return !!document.querySelector('.desk-item--sticker')");
    const card = await centreOf(session, '.desk-item--sticker');
    x.click(card.x, card.y, 3);
    await waitFor(session, "return !!document.querySelector('.sticker-menu')");
    // the native list of the chapter choice takes the window's focus while it is open
    const choice = await centreOf(session, '.sticker-menu__select');
    x.click(choice.x, choice.y);
    await sleep(500);
    x.key('Down', 'Return');
    await sleep(300);
    const linked = await session.executeSync<{ open: boolean; label: string }>(`
      const select = document.querySelector('.sticker-menu__select');
      return { open: !!document.querySelector('.sticker-menu'), label: select?.selectedOptions[0]?.textContent ?? '' };`);
    expect(linked.open).toBe(true);
    expect(linked.label).toBe('Alpha');

    // by the keyboard alone: from the tags to the chapter choice with Tab, the menu stays
    const tags = await centreOf(session, '.sticker-menu__input');
    x.click(tags.x, tags.y);
    x.key('Tab');
    const focused = await session.executeSync<{ open: boolean; on: string }>(
      "return { open: !!document.querySelector('.sticker-menu'), on: document.activeElement?.className ?? '' }",
    );
    expect(focused).toEqual({ open: true, on: 'sticker-menu__select' });
    x.key('Down');
    await sleep(200);
    expect(await session.executeSync<string>("return document.querySelector('.sticker-menu__select').selectedOptions[0].textContent")).toBe('Beta');
    x.key('Escape');
    await waitFor(session, "return !document.querySelector('.sticker-menu')");
    expect(await session.executeSync<boolean>(BOOK_SHOWN)).toBe(true);

    // the link is the book's: it is on disk once the book is left
    x.key('Escape');
    await waitFor(session, "return !!document.querySelector('.lib-heading')");
    const desk = JSON.parse(readFileSync(path.join(workspace, 'Menus', '.clattern', 'desk.json'), 'utf8')) as { items: { kind: string; nearSceneId?: string | null }[] };
    const structure = JSON.parse(readFileSync(path.join(workspace, 'Menus', '.clattern', 'structure.json'), 'utf8')) as { id: string; title: string }[];
    const beta = structure.find((node) => node.title === 'Beta')!.id;
    expect(desk.items.find((item) => item.kind === 'sticker')?.nearSceneId).toBe(beta);
  });
});
