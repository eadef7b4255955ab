// A writer's words in the real window, with real key and pointer input from the X
// server (xdotool): keys typed while the page is busy and a click that overtakes them,
// the panels after a mouse click, sheets that stay where the writer put them, and the
// earlier versions of a sheet.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, renameSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { PERIODIC_FLUSH_MS } from '../../ui/storage';
import { Keys, removeTempFolder, requireHostWindow, type Session } from './webdriver';
import { createBook, freshFolders, onTypewriter, press, sheetTextOnDisk, sheetTextsOnDisk, sleep, startApp, toSpace, toTypewriter, waitFor, type HostApp } from './app-support';

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-words-'));
const fresh = freshFolders(temp);
let app: HostApp | null = null;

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

/** A press on the visible element of the selector whose text is exactly `text`. */
async function xclickText(session: Session, selector: string, text: string): Promise<void> {
  await waitFor(
    session,
    `document.querySelectorAll('[data-x-target]').forEach((n) => n.removeAttribute('data-x-target'));
     const found = [...document.querySelectorAll(${JSON.stringify(selector)})].find((n) => n.offsetParent !== null && n.textContent.trim() === ${JSON.stringify(text)});
     found?.setAttribute('data-x-target', '');
     return !!found;`,
  );
  await xclick(session, '[data-x-target]');
}

/** Two presses of the first button in quick succession. */
async function xdoubleClick(session: Session, selector: string): Promise<void> {
  const { x, y } = await centreOf(session, selector);
  execFileSync('xdotool', ['mousemove', String(x), String(y), 'click', '--repeat', '2', '--delay', '80', '1']);
}

/** "← Set manuscript aside" from the top panel, which Escape brings. */
async function setAside(session: Session): Promise<void> {
  await press(session, Keys.Escape);
  await xclick(session, '.typewriter [data-act="leave"]');
  await waitFor(session, "return !document.body.classList.contains('typewriter-screen') && !!document.querySelector('.book-top__title')");
}

/** Eject from the bottom panel, and the fresh sheet in. */
async function eject(session: Session): Promise<void> {
  await bottomPanel(session);
  await xclick(session, '.typewriter [data-act="eject"]');
  await waitFor(session, "return document.querySelectorAll('.paper-glyphs .glyph').length === 0");
}

/** Waits until the sheet in the machine shows this many characters. */
const glyphCount = (session: Session, count: number) => waitFor(session, `return document.querySelectorAll('.paper-glyphs .glyph').length === ${count}`);

/**
 * A choice of a "+" menu. A view drawn again as the book finishes opening replaces the
 * menu under the pointer; a writer whose menu did not open presses again, and so does this.
 */
async function addFrom(session: Session, menu: string, label: string): Promise<void> {
  for (let attempt = 1; ; attempt++) {
    await xclick(session, `${menu} .add-menu__button`);
    const opened = await waitFor(session, `return !!document.querySelector('${menu} .add-menu__menu:not([hidden])')`, undefined, 3000).catch(() => false);
    if (opened || attempt >= 3) break;
  }
  await xclickText(session, '.add-menu__item', label);
}

const addOnStructure = (session: Session, label: string) => addFrom(session, '.structure-view', label);

interface Order {
  byScene: Record<string, string[]>;
  unsorted: string[];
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

describe('sheets stay where the writer put them', () => {
  it('a chapter sheet resumed with "To the typewriter" is ejected into its chapter, the next page follows it there, and a blank sheet added goes in at the margins', async () => {
    const { dataHome, workspace } = fresh();
    app = await startApp({ dataHome, workspace });
    const { session } = app;
    await createBook(session, 'Well');
    await toSpace(session, 'structure', '.structure-view');
    await addOnStructure(session, 'Chapter');
    await waitFor(session, "return document.activeElement?.value === 'Chapter 1'");
    xkey('Return');
    await addOnStructure(session, 'Sheet');
    await xdoubleClick(session, '.structure-strip .sheet-card');
    await onTypewriter(session);
    xtype('x'.repeat(44));
    await glyphCount(session, 44);
    await setAside(session);
    await xclickText(session, 'button', 'To the typewriter');
    await onTypewriter(session);
    expect(await session.executeSync<string>("return document.querySelector('.tw-top__crumbs').textContent")).toBe('\u00b7 Chapter 1');
    xtype(' more');
    await glyphCount(session, 48);
    await eject(session);
    xtype('Next page');
    await glyphCount(session, 8);
    await setAside(session);
    await addOnStructure(session, 'Sheet');
    await waitFor(session, "return document.querySelectorAll('.structure-strip .sheet-card').length === 3");
    await xdoubleClick(session, '.structure-strip .sheet-card:last-child');
    await onTypewriter(session);
    xtype('T');
    await glyphCount(session, 1);
    expect(await session.executeSync("const g = document.querySelector('.paper-glyphs .glyph'); return [Number(g.dataset.row), Number(g.dataset.col)]")).toEqual([0, 10]);
    await setAside(session);
    // the continue card's round trip leaves every page in its chapter
    await press(session, Keys.Escape);
    await xclickText(session, '.lib-continue button', 'To the typewriter');
    await onTypewriter(session);
    await setAside(session);
    await leaveBook(session);

    const structure = record(workspace, 'Well', 'structure.json') as unknown as { id: string }[];
    const order = record(workspace, 'Well', 'order.json') as unknown as Order;
    expect(order.unsorted).toEqual([]);
    const chapter = order.byScene[structure[0]!.id]!;
    expect(chapter.map((id) => sheetTextOnDisk(workspace, 'Well', id))).toEqual([`${'x'.repeat(44)} more`, 'Next page', 'T']);
  });

  it('a sheet that lies on the desk and in a chapter stays in the chapter when it is typed on from the desk', async () => {
    const { dataHome, workspace } = fresh();
    app = await startApp({ dataHome, workspace });
    const { session } = app;
    await createBook(session, 'Both');
    await toSpace(session, 'material', '.desk-viewport, .book-main[data-space="material"]');
    await addFrom(session, '.desk-foot__add', 'Sheet');
    await waitFor(session, "return !!document.querySelector('.desk-card')");
    await toSpace(session, 'structure', '.structure-view');
    await addOnStructure(session, 'Chapter');
    await waitFor(session, "return document.activeElement?.value === 'Chapter 1'");
    xkey('Return');
    await addOnStructure(session, 'From the desk');
    await xclick(session, '.structure-dialog__pick input');
    await xclickText(session, '.structure-dialog button', 'Add');
    await waitFor(session, "return document.querySelectorAll('.structure-strip .sheet-card').length === 1");
    await toSpace(session, 'material', '.desk-viewport, .book-main[data-space="material"]');
    await xdoubleClick(session, '.desk-card');
    await onTypewriter(session);
    xtype('On the desk and in the chapter');
    await glyphCount(session, 24);
    await eject(session);
    await setAside(session);
    await leaveBook(session);

    const structure = record(workspace, 'Both', 'structure.json') as unknown as { id: string }[];
    const order = record(workspace, 'Both', 'order.json') as unknown as Order;
    const chapter = order.byScene[structure[0]!.id]!;
    expect(chapter.map((id) => sheetTextOnDisk(workspace, 'Both', id))).toEqual(['On the desk and in the chapter']);
    expect(order.unsorted).toEqual([]);
    const desk = record(workspace, 'Both', 'desk.json') as { items: { sheetId: string | null }[] };
    expect(desk.items.map((item) => item.sheetId)).toContain(chapter[0]);
  });

  it('a sheet moved to Cut does not come back into the machine, and restoring it leaves what was typed since', async () => {
    const { dataHome, workspace } = fresh();
    app = await startApp({ dataHome, workspace });
    const { session } = app;
    await createBook(session, 'Cut');
    await toTypewriter(session);
    // struck once, so that setting it aside files it: a sheet never struck is filed nowhere
    xtype('.');
    await glyphCount(session, 1);
    await setAside(session);
    await waitFor(session, "return !!document.querySelector('.unsorted-card')");
    const card = await centreOf(session, '.unsorted-card');
    execFileSync('xdotool', ['mousemove', String(card.x), String(card.y), 'click', '3']);
    await xclickText(session, '.card-menu__item', 'Move to cut');
    await waitFor(session, "return !document.querySelector('.unsorted-card')");
    await xclickText(session, 'button', 'To the typewriter');
    await onTypewriter(session);
    xtype('A sentence.');
    await glyphCount(session, 10);
    await eject(session);
    await setAside(session);
    await toSpace(session, 'cut', '.cut-view, .book-main[data-space="cut"]');
    await xdoubleClick(session, '.book-main[data-space="cut"] .sheet-card');
    await waitFor(session, "return !document.querySelector('.book-main[data-space=\"cut\"] .sheet-card')");
    await leaveBook(session);

    const order = record(workspace, 'Cut', 'order.json') as unknown as Order;
    expect(new Set(order.unsorted).size).toBe(order.unsorted.length);
    expect(order.unsorted.map((id) => sheetTextOnDisk(workspace, 'Cut', id))).toContain('A sentence.');
    expect(sheetTextsOnDisk(workspace, 'Cut').filter((text) => text === 'A sentence.')).toHaveLength(1);
  });
});

describe('messages that tell the truth', () => {
  it('a message box closed with Return takes the Return: the carriage stays on its line, and what was typed meanwhile is on the paper', async () => {
    const { dataHome, workspace } = fresh();
    app = await startApp({ dataHome, workspace });
    const { session } = app;
    await createBook(session, 'Vanished');
    await toTypewriter(session);
    xtype('a');
    await glyphCount(session, 1);
    // the folder goes away under the program, as a drive unplugged: the next save is told.
    // Moved away in one step: a removal file by file races the program's own writes in it.
    renameSync(workspace, `${workspace}-unplugged`);
    xtype('bc');
    await waitFor(session, "return document.querySelector('.storage-error')?.textContent.includes('The workspace folder is not there any more') ?? false", undefined, 20_000);
    xkey('Return');
    await waitFor(session, "return !document.querySelector('.storage-error')");
    xtype('d');
    await glyphCount(session, 4);
    // the folder is still gone, so the next saves fail as well: the box the writer closed
    // does not come back to take the keys every few seconds
    await sleep(PERIODIC_FLUSH_MS + 1500);
    expect(await session.executeSync<boolean>("return !!document.querySelector('.storage-error')")).toBe(false);
    const rows = await glyphRows(session);
    expect(Object.keys(rows).sort()).toEqual(['a', 'b', 'c', 'd']);
    expect(new Set(Object.values(rows)).size).toBe(1);
  });
});

/** Waits until the keys sent have moved the focus to the control with this text; the page takes X keys in its own time. */
const focusOn = (session: Session, text: string) => waitFor(session, `return document.activeElement?.textContent === ${JSON.stringify(text)}`);

describe('earlier versions of a sheet', () => {
  it('are reached from the keyboard on an Unsorted card, and the one chosen comes back as a new sheet beside the sheet', async () => {
    const { dataHome, workspace } = fresh();
    app = await startApp({ dataHome, workspace });
    const { session } = app;
    await createBook(session, 'Versions');
    await toTypewriter(session);
    xtype('The well.');
    await glyphCount(session, 8);
    await setAside(session);
    await xdoubleClick(session, '.unsorted-card');
    await onTypewriter(session);
    xkey('Return');
    xtype('It was dry.');
    await glyphCount(session, 17);
    await setAside(session);
    await waitFor(session, "return document.querySelectorAll('.unsorted-card').length === 1");

    await xclick(session, '.unsorted-card');
    await waitFor(session, "return document.activeElement?.classList.contains('unsorted-card')");
    xkey('shift+F10');
    await waitFor(session, "return document.activeElement?.classList.contains('card-menu__item') ?? false");
    xkey('End', 'Up');
    await focusOn(session, 'Earlier versions\u2026');
    xkey('Return');
    await waitFor(session, "return document.activeElement?.getAttribute('role') === 'option'");
    const lines = await session.executeSync<string[]>("return [...document.querySelectorAll('.versions__line')].map((n) => n.textContent)");
    // a save made while the second line was being typed may be kept too, with the same first line: the oldest is the one wanted
    const chosen = lines.lastIndexOf('The well.');
    expect(chosen).toBeGreaterThanOrEqual(0);
    for (let i = 0; i < chosen; i++) xkey('Down');
    await waitFor(session, `return document.querySelector('.versions__option[aria-selected="true"]') === document.querySelectorAll('.versions__option')[${chosen}]`);
    if (process.env.FOLIOLOOM_SHOTS) writeFileSync(path.join(process.env.FOLIOLOOM_SHOTS, 'versions-window.png'), await session.screenshot());
    // past the preview and "Close" to "Restore as a new sheet"
    xkey('Tab', 'Tab', 'Tab');
    await focusOn(session, 'Restore as a new sheet');
    xkey('Return');
    await waitFor(session, "return document.querySelectorAll('.unsorted-card').length === 2 && !document.querySelector('.versions')");
    // the Return that pressed the button went nowhere else: no sheet opened
    await sleep(500);
    expect(await session.executeSync<boolean>("return document.body.classList.contains('typewriter-screen')")).toBe(false);
    await leaveBook(session);

    const order = record(workspace, 'Versions', 'order.json') as unknown as Order;
    expect(order.unsorted.map((id) => sheetTextOnDisk(workspace, 'Versions', id))).toEqual(['The well.\nIt was dry.', 'The well.']);
  });
});
