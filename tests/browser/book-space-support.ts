// A book laid on a folder of the origin's private file system with the structure, order,
// desk and sheets a test needs, opened in the whole program as the writer would open it
// from the library; and the records read back from disk afterwards.
import type { Browser, Page } from 'playwright-core';
import { openPage } from '../support/browser';
import { readWorkspaceFile, seedWorkspace, writeWorkspaceFile, type AppPage } from './app-support';

export interface SeedSheet {
  id: string;
  text?: string;
  stackId?: string | null;
}

export interface SeedBook {
  title: string;
  structure?: unknown[];
  order?: { byScene: Record<string, string[]>; unsorted: string[] };
  desk?: { items: unknown[]; links: unknown[] };
  sheets?: SeedSheet[];
}

export interface OpenedBook extends AppPage {
  folder: string;
  title: string;
}

function sheetRecord(sheet: SeedSheet): string {
  const cells = (sheet.text ?? '')
    .split('\n')
    .flatMap((line, row) => [...line].map((char, col) => ({ row: row + 6, col: col + 10, strikes: [{ char, weight: 1, dx: 0, dy: 0, rot: 0, opacity: 1, color: 'black' }] })));
  const now = 1_700_000_000_000;
  return JSON.stringify({ id: sheet.id, createdAt: now, completedAt: now, sheet: { cols: 82, rows: 70, cells }, machine: null, sceneId: null, variantOf: null, ejectedAt: now, stackId: sheet.stackId ?? null });
}

let seeded = 0;

/** The program on a fresh folder holding the one book, opened from the library (on its desk). */
export async function openSeededBook(browser: Browser, book: SeedBook, viewport = { width: 1280, height: 800 }): Promise<OpenedBook> {
  const folder = `space-${Date.now()}-${seeded++}`;
  const opened = await openPage(browser, '/__blank', { viewport });
  const { page } = opened;
  await seedWorkspace(page, folder, [{ title: book.title }]);
  const base = `${book.title}/.clattern`;
  for (const sheet of book.sheets ?? []) await writeWorkspaceFile(page, folder, `${base}/sheets/${sheet.id}.json`, sheetRecord(sheet));
  if (book.structure) await writeWorkspaceFile(page, folder, `${base}/structure.json`, JSON.stringify(book.structure));
  if (book.order) await writeWorkspaceFile(page, folder, `${base}/order.json`, JSON.stringify(book.order));
  if (book.desk) await writeWorkspaceFile(page, folder, `${base}/desk.json`, JSON.stringify(book.desk));
  await page.goto('http://localhost:4173/');
  await page.locator('.lib-folder').first().click();
  // the book is shown at once and drawn again when its sheets have been read: wait for that
  const first = await page.waitForSelector('.book-screen');
  await page.waitForFunction((screen) => !screen.isConnected, first, { timeout: 10_000 }).catch(() => undefined);
  await page.locator('.book-screen').waitFor();
  return { ...opened, folder, title: book.title };
}

export async function toSpace(page: Page, label: 'Desk' | 'Structure'): Promise<void> {
  await page.locator(`.rail__item[data-space="${label === 'Desk' ? 'material' : 'structure'}"]`).click();
  await page.locator(label === 'Desk' ? '.desk-view' : '.structure-view').waitFor();
}

/** Leaves the book (which saves it whole) and reads one of its records from disk. */
export async function leaveAndRead<T>(opened: OpenedBook, file: 'structure' | 'order' | 'desk'): Promise<T> {
  if (await opened.page.locator('.book-screen').count()) {
    await opened.page.locator('.book-top__back').click();
    await opened.page.getByText('What shall we type today?').waitFor();
  }
  return readRecord<T>(opened, file);
}

export async function readRecord<T>(opened: OpenedBook, file: 'structure' | 'order' | 'desk' | `sheets/${string}`): Promise<T> {
  const text = await readWorkspaceFile(opened.page, opened.folder, `${opened.title}/.clattern/${file}.json`);
  if (text === null) throw new Error(`${file}.json is missing`);
  return JSON.parse(text) as T;
}

/** Presses on one element, moves the mouse in steps onto a point of another and lets go. */
export async function dragTo(page: Page, from: { x: number; y: number }, to: { x: number; y: number }, steps = 16): Promise<void> {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + 6, from.y + 6, { steps: 3 });
  await page.mouse.move(to.x, to.y, { steps });
  // the list makes room with a short animation: the drop is aimed once everything stands still
  await settled(page);
  await page.mouse.move(to.x, to.y + 1);
  await settled(page);
  await page.mouse.up();
}

/** Where an element is on the page; waits while a render replaces it. */
export async function boxOf(page: Page, selector: string): Promise<{ x: number; y: number; width: number; height: number }> {
  const shown = page.locator(selector).first();
  for (let attempt = 0; attempt < 20; attempt++) {
    await shown.waitFor({ state: 'visible', timeout: 5000 });
    // the element found may be replaced by a render before it is measured: it is looked up again
    const box = await shown.boundingBox({ timeout: 5000 }).catch(() => null);
    if (box) return box;
  }
  throw new Error(`${selector} is not shown`);
}

/** Waits until no animation or transition of the page runs, a frame drawn after it. */
async function settled(page: Page): Promise<void> {
  await page.waitForFunction(() => document.getAnimations().every((animation) => animation.playState !== 'running'));
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined))));
}

export async function centre(page: Page, selector: string): Promise<{ x: number; y: number }> {
  const box = await boxOf(page, selector);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}
