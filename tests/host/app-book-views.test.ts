// Keeping a book in the real window under Xvfb: three sheets typed into a chapter are read
// in the bound view in their order; one of them is cut and restored; a journal entry shows
// on the title page; and after a restart everything is where it was left.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { Keys, requireHostWindow, type Session, removeTempFolder } from './webdriver';
import { chooseFromAdd, clickOn, clickText, createBook, onTypewriter, press, startApp, toSpace, waitFor, type HostApp } from './app-support';

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-views-'));
const dataHome = path.join(temp, 'data');
const workspace = path.join(temp, 'workspace');
let app: HostApp | null = null;

beforeAll(requireHostWindow);
afterEach(async () => {
  await app?.stop();
  app = null;
});
afterAll(() => removeTempFolder(temp));

/**
 * The texts of the bound view's typed pages once `count` of them show, in order. The
 * blank sheet the session left in the chapter is drawn too, as an empty page.
 */
const boundTexts = (session: Session, count: number) =>
  waitFor<string[]>(
    session,
    "return [...document.querySelectorAll('.bound-page')].map((page) => page.querySelector('.bound-page-text')?.textContent?.trim() ?? '').filter((text) => text !== '')",
    (texts) => texts.length === count,
    30_000,
  );

/** Opens a card's menu as a secondary click would, and chooses an item by its text. */
async function cardMenu(session: Session, cardSelector: string, item: string): Promise<void> {
  await session.executeSync(
    `const card = document.querySelector(${JSON.stringify(cardSelector)}); const box = card.getBoundingClientRect();
     card.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2, clientX: box.left + 20, clientY: box.top + 20 }));`,
  );
  await clickText(session, '.card-menu__item', item);
}

async function typeSheet(session: Session, text: string): Promise<void> {
  await session.typeText(text, 10);
  await waitFor(session, `return document.querySelectorAll('.paper-glyphs .glyph').length === ${text.replace(/ /g, '').length}`);
}

describe('keeping a book in the host window', () => {
  it('reads typed sheets bound in order, cuts and restores one, shows a journal entry on the title page, and keeps it all over a restart', async () => {
    app = await startApp({ dataHome, workspace });
    let session = app.session;
    await createBook(session, 'Keeping');
    await toSpace(session, 'structure', '.structure-view');
    await chooseFromAdd(session, '.structure-view', 'Chapter');
    await waitFor(session, "return document.activeElement?.value === 'Chapter 1'");
    await chooseFromAdd(session, '.structure-view', 'Sheet');
    await waitFor(session, "return !!document.querySelector('.structure-strip .sheet-card')");
    await clickOn(session, '.structure-strip .sheet-card');
    await press(session, Keys.Enter);
    await onTypewriter(session);

    // three sheets, each ejected into the chapter
    for (const text of ['First sheet', 'Second sheet', 'Third sheet']) {
      await typeSheet(session, text);
      // the panel's Eject, pressed when the last sheet may still be being filed
      await session.executeSync("document.querySelector('.typewriter [data-act=\"eject\"]').click()");
      await waitFor(session, "return document.querySelectorAll('.paper-glyphs .glyph').length === 0");
    }
    await press(session, Keys.Escape);
    await clickText(session, 'button', '\u2190 Set manuscript aside');
    await waitFor(session, "return !document.body.classList.contains('typewriter-screen') && !!document.querySelector('.book-top__title')");

    await toSpace(session, 'bound', '.bound-view');
    expect(await boundTexts(session, 3)).toEqual(['First sheet', 'Second sheet', 'Third sheet']);

    // the session glued its sheets into one stack: unstack it, then cut the second sheet
    await toSpace(session, 'structure', '.structure-view');
    await waitFor(session, "return !!document.querySelector('.structure-strip [data-stack-id]')");
    await cardMenu(session, '.structure-strip [data-stack-id]', 'Unstack');
    const cards = await waitFor<number>(session, "return document.querySelector('.structure-strip [data-stack-id]') ? 0 : document.querySelectorAll('.structure-strip .sheet-card').length", (n) => n >= 3);
    await waitFor(session, "return [...document.querySelectorAll('.structure-strip .sheet-card')][1]?.textContent.includes('Second sheet')");
    const secondId = await session.executeSync<string>(
      "const card = [...document.querySelectorAll('.structure-strip .sheet-card')][1]; card.classList.add('test-second'); return card.dataset.sheetId",
    );
    // previews in Unsorted are read lazily: the restored sheet is found by its id, not its text
    const secondInUnsorted = `return !!document.querySelector('.unsorted-item [data-sheet-id="${secondId}"], .unsorted-item[data-sheet-id="${secondId}"]')`;
    await cardMenu(session, '.structure-strip .test-second', 'Move to cut');
    await waitFor(session, `return document.querySelectorAll('.structure-strip .sheet-card').length === ${cards - 1}`);
    await toSpace(session, 'bound', '.bound-view');
    expect(await boundTexts(session, 2)).toEqual(['First sheet', 'Third sheet']);

    // restored from Cut, the sheet comes back to Unsorted
    await toSpace(session, 'cut', '.cut-view');
    await waitFor(session, "return !!document.querySelector('.cut-item')");
    await session.executeSync("document.querySelector('.cut-item').dispatchEvent(new MouseEvent('dblclick', { bubbles: true }))");
    await waitFor(session, "return !document.querySelector('.cut-item')");
    await session.executeSync("document.querySelector('.rail__item[data-space=\"manuscript\"]').click()");
    await waitFor(session, secondInUnsorted, undefined, 30_000);

    // a journal entry, seen on the title page
    await toSpace(session, 'journal', '.journal-view');
    await session.executeSync("document.querySelector('.journal-space .round-add').click()");
    await waitFor(session, "return document.activeElement?.classList.contains('journal-text')");
    await session.typeText('The lighthouse scene works now', 10);
    // the entry is kept when the field is left, as a writer moving on does
    await session.executeSync('document.activeElement.blur()');
    await toSpace(session, 'spark', '.title-page');
    await waitFor(session, "return [...document.querySelectorAll('.title-journal-text')].some((p) => p.textContent.includes('The lighthouse scene works now'))");

    // leaving saves the book; after a restart everything is as it was left
    await press(session, Keys.Escape);
    await waitFor(session, "return !!document.querySelector('.lib-heading')");
    await app.stop();
    app = await startApp({ dataHome, workspace });
    session = app.session;
    await waitFor(session, "const shown = !!document.querySelector('.book-top__title'); if (!shown) document.querySelector('.lib-folder')?.click(); return shown;");
    await toSpace(session, 'bound', '.bound-view');
    expect(await boundTexts(session, 2)).toEqual(['First sheet', 'Third sheet']);
    await session.executeSync("document.querySelector('.rail__item[data-space=\"manuscript\"]').click()");
    await waitFor(session, secondInUnsorted, undefined, 30_000);
    await toSpace(session, 'spark', '.title-page');
    await waitFor(session, "return [...document.querySelectorAll('.title-journal-text')].some((p) => p.textContent.includes('The lighthouse scene works now'))");
  });
});
