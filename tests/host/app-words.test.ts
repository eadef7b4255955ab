// A writer's words in the real window, with real key and pointer input from the X
// server (xdotool): keys typed while the page is busy and a click that overtakes them,
// the panels after a mouse click, sheets that stay where the writer put them, and the
// earlier versions of a sheet.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { Keys, removeTempFolder, requireHostWindow, type Session } from './webdriver';
import { createBook, press, sheetTextsOnDisk, sleep, startApp, toSpace, toTypewriter, waitFor, type HostApp } from './app-support';

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-words-'));
let runs = 0;
let app: HostApp | null = null;

function fresh(): { dataHome: string; workspace: string } {
  runs++;
  return { dataHome: path.join(temp, `data-${runs}`), workspace: path.join(temp, `workspace-${runs}`) };
}

beforeAll(requireHostWindow);
afterEach(async () => {
  await app?.stop();
  app = null;
});
afterAll(() => removeTempFolder(temp));

/** Keys typed on the X server's keyboard, as a person types them, 30 ms apart. */
function xtype(text: string): void {
  execFileSync('xdotool', ['type', '--delay', '30', text]);
}

function xkey(...keys: string[]): void {
  execFileSync('xdotool', ['key', '--delay', '30', ...keys]);
}

/** Where an element's centre is on the screen. */
async function centreOf(session: Session, selector: string): Promise<{ x: number; y: number }> {
  const window = await session.windowRect();
  const box = await waitFor<{ x: number; y: number } | null>(
    session,
    `const node = [...document.querySelectorAll(${JSON.stringify(selector)})].find((n) => n.offsetParent !== null || n.getClientRects().length > 0);
     if (!node) return null;
     const r = node.getBoundingClientRect();
     return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
    (found) => found !== null,
  );
  return { x: Math.round(window.x + box!.x), y: Math.round(window.y + box!.y) };
}

/** A press of the mouse's first button on the screen. */
function xclickAt({ x, y }: { x: number; y: number }): void {
  execFileSync('xdotool', ['mousemove', String(x), String(y), 'click', '1']);
}

/** A press of the mouse's first button on the element, from the X server. */
async function xclick(session: Session, selector: string): Promise<void> {
  xclickAt(await centreOf(session, selector));
}

/** Keeps the page's one thread busy for a while from now on, as a large book or a slow disk would. */
async function busyPage(session: Session, ms: number): Promise<void> {
  await session.executeSync(`setTimeout(() => { const end = performance.now() + ${ms}; while (performance.now() < end) {} }, 30)`);
  await sleep(60);
}

/** The bottom panel brought in by the pointer, as a writer brings it. */
async function bottomPanel(session: Session): Promise<void> {
  const window = await session.windowRect();
  execFileSync('xdotool', ['mousemove', String(window.x + 640), String(window.y + window.height - 8)]);
  await waitFor(session, "return document.querySelector('.tw-panel--bottom').classList.contains('is-shown')");
}

/** Each character on the sheet in the machine with its row. */
const glyphRows = (session: Session) =>
  session.executeSync<Record<string, number>>(
    "return Object.fromEntries([...document.querySelectorAll('.paper-glyphs .glyph')].map((glyph) => [glyph.textContent, Number(glyph.dataset.row)]))",
  );

function record(workspace: string, book: string, file: string): Record<string, unknown> {
  return JSON.parse(readFileSync(path.join(workspace, book, '.clattern', file), 'utf8')) as Record<string, unknown>;
}

/** Back to the library, the sheet in the machine set aside first: the book is saved and closed. */
async function leaveBook(session: Session): Promise<void> {
  if (await session.executeSync<boolean>("return document.body.classList.contains('typewriter-screen')")) {
    await press(session, Keys.Escape);
    await xclick(session, '.typewriter [data-act="leave"]');
    await waitFor(session, "return !document.body.classList.contains('typewriter-screen') && !!document.querySelector('.book-top__title')");
  }
  await press(session, Keys.Escape);
  await waitFor(session, "return !!document.querySelector('.lib-heading')");
}

describe('keys typed while the page is busy', () => {
  it('land in the journal entry and the publication title they were typed into, though a click overtook them', async () => {
    const { dataHome, workspace } = fresh();
    app = await startApp({ dataHome, workspace });
    const { session } = app;
    await createBook(session, 'Salt');
    await toSpace(session, 'journal', '.journal-view');
    await xclick(session, '.journal-space .round-add');
    await waitFor(session, "return document.activeElement?.classList.contains('journal-text')");
    xtype('Mara at');
    await busyPage(session, 1500);
    xtype(' the Salt Flats');
    await xclick(session, '.rail__item[data-space="spark"]');
    await waitFor(session, "return !!document.querySelector('.title-pub')");
    await xclick(session, '.title-pub');
    await waitFor(session, "return document.activeElement?.classList.contains('title-pub')");
    xtype('The');
    await busyPage(session, 1500);
    xtype(' Salt Flats');
    await xclick(session, '.rail__item[data-space="journal"]');
    await waitFor(session, "return !!document.querySelector('.journal-view')");
    await sleep(500);
    await leaveBook(session);
    const journal = record(workspace, 'Salt', 'journal.json') as { entries: { text: string }[] };
    expect(journal.entries.map((entry) => entry.text)).toEqual(['Mara at the Salt Flats']);
    expect(record(workspace, 'Salt', 'project.json').pubTitle).toBe('The Salt Flats');
  });

  it('land on the sheet they were typed on before the Eject clicked after them', async () => {
    const { dataHome, workspace } = fresh();
    app = await startApp({ dataHome, workspace });
    const { session } = app;
    await createBook(session, 'Eject');
    await toTypewriter(session);
    xtype('The well');
    await waitFor(session, "return document.querySelectorAll('.paper-glyphs .glyph').length === 7");
    await bottomPanel(session);
    // the writer reaches for the button where it is, while the page is still taking the keys
    const eject = await centreOf(session, '.typewriter [data-act="eject"]');
    await busyPage(session, 1500);
    xtype(' was dry.');
    xclickAt(eject);
    await waitFor(session, "return document.querySelectorAll('.paper-glyphs .glyph').length === 0", undefined, 20_000);
    await sleep(500);
    await leaveBook(session);
    expect(sheetTextsOnDisk(workspace, 'Eject').filter(Boolean)).toEqual(['The well was dry.']);
  });
});

describe('the panels after a mouse click', () => {
  it('give Return and Space to the machine after a click on Eject or on a spacing notch', async () => {
    const { dataHome, workspace } = fresh();
    app = await startApp({ dataHome, workspace });
    const { session } = app;
    await createBook(session, 'Panels');
    await toTypewriter(session);
    xtype('ab');
    await waitFor(session, "return document.querySelectorAll('.paper-glyphs .glyph').length === 2");
    await bottomPanel(session);
    await xclick(session, '.typewriter [data-act="eject"]');
    await waitFor(session, "return document.querySelectorAll('.paper-glyphs .glyph').length === 0");
    xkey('Return', 'space', 'Return');
    xtype('c');
    await waitFor(session, "return document.querySelectorAll('.paper-glyphs .glyph').length === 1");
    expect(await glyphRows(session)).toEqual({ c: 2 });
    await bottomPanel(session);
    await xclick(session, '.typewriter [data-act="spacing"][data-value="2"]');
    await waitFor(session, "return document.querySelector('.typewriter [data-act=\"spacing\"][data-value=\"2\"]').classList.contains('is-selected')");
    xkey('Return');
    xtype('d');
    await waitFor(session, "return document.querySelectorAll('.paper-glyphs .glyph').length === 2");
    expect(await glyphRows(session)).toEqual({ c: 2, d: 4 });
    await leaveBook(session);
    // one sheet ejected by the one click, one set aside: no empty sheet filed by a Return
    const order = record(workspace, 'Panels', 'order.json') as { unsorted: string[] };
    expect(order.unsorted).toHaveLength(2);
    expect(readdirSync(path.join(workspace, 'Panels', '.clattern', 'sheets'))).toHaveLength(2);
  });
});
