// Driving the whole program in headless Chromium as a writer would, on a real folder of
// the origin's private file system. The folder picker is the one thing a test cannot
// answer: it is replaced by one that hands out a named folder of that file system.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { GATHER_MS } from '../../ui/app/typewriter';
import { openPage } from '../support/browser';

export interface AppPage {
  context: BrowserContext;
  page: Page;
}

/** A fresh browser profile whose folder picker answers with the OPFS folder `folder`. */
export async function openApp(browser: Browser, folder: string, context?: BrowserContext): Promise<AppPage> {
  if (context) {
    const page = await context.newPage();
    await page.goto('http://localhost:4173/');
    return { context, page };
  }
  const opened = await openPage(browser, '/__blank', { viewport: { width: 1280, height: 800 } });
  await opened.context.addInitScript((name: string) => {
    (window as unknown as { showDirectoryPicker: () => Promise<FileSystemDirectoryHandle> }).showDirectoryPicker = async () =>
      (await navigator.storage.getDirectory()).getDirectoryHandle(name, { create: true });
  }, folder);
  await opened.page.goto('http://localhost:4173/');
  return opened;
}

/** The text of a workspace file, or null when it is missing. */
export function readWorkspaceFile(page: Page, folder: string, rel: string): Promise<string | null> {
  return page.evaluate(
    async ([name, path]) => {
      try {
        let dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
        const parts = path.split('/');
        for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part);
        return await (await (await dir.getFileHandle(parts.at(-1)!)).getFile()).text();
      } catch {
        return null;
      }
    },
    [folder, rel] as const,
  );
}

/** The texts of the files directly in a workspace folder (none when it is missing). */
export function workspaceFolderTexts(page: Page, folder: string, rel: string): Promise<string[]> {
  return page.evaluate(
    async ([name, path]) => {
      try {
        let dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
        for (const part of path.split('/')) dir = await dir.getDirectoryHandle(part);
        const texts: string[] = [];
        for await (const handle of (dir as unknown as { values(): AsyncIterable<FileSystemHandle> }).values()) {
          if (handle.kind === 'file') texts.push(await (await (handle as FileSystemFileHandle).getFile()).text());
        }
        return texts;
      } catch {
        return [];
      }
    },
    [folder, rel] as const,
  );
}

export function writeWorkspaceFile(page: Page, folder: string, rel: string, text: string): Promise<void> {
  return page.evaluate(
    async ([name, path, contents]) => {
      let dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(name, { create: true });
      const parts = path.split('/');
      for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part, { create: true });
      const writable = await (await dir.getFileHandle(parts.at(-1)!, { create: true })).createWritable();
      await writable.write(contents);
      await writable.close();
    },
    [folder, rel, text] as const,
  );
}

/** Every sheet text of a book folder, read from the sheet records on disk. */
export function sheetTexts(page: Page, folder: string, book: string): Promise<string[]> {
  return page.evaluate(
    async ([name, bookFolder]) => {
      const texts: string[] = [];
      try {
        const root = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
        const sheets = await (await (await root.getDirectoryHandle(bookFolder)).getDirectoryHandle('.clattern')).getDirectoryHandle('sheets');
        for await (const entry of (sheets as unknown as { values(): AsyncIterable<FileSystemFileHandle> }).values()) {
          const record = JSON.parse(await (await entry.getFile()).text()) as { sheet: { cells: { row: number; col: number; strikes: { char: string }[] }[] } };
          const rows = new Map<number, string[]>();
          for (const cell of record.sheet.cells) {
            const row = rows.get(cell.row) ?? [];
            row[cell.col] = cell.strikes.at(-1)?.char ?? ' ';
            rows.set(cell.row, row);
          }
          texts.push(
            [...rows.entries()]
              .sort((a, b) => a[0] - b[0])
              .map(([, chars]) => Array.from(chars, (c) => c ?? ' ').join('').trim())
              .join('\n'),
          );
        }
      } catch {
        // no sheets yet
      }
      return texts;
    },
    [folder, book] as const,
  );
}

/** Brings a typewriter panel in as the pointer would, and clicks one of its controls. */
export async function clickPanel(page: Page, act: string): Promise<void> {
  const control = page.locator(`.typewriter [data-act="${act}"]`);
  const inBottom = await control.evaluate((node) => node.closest('.tw-panel--bottom') !== null);
  if (inBottom) await page.mouse.move(640, 790);
  else {
    await page.mouse.move(600, 300);
    await page.mouse.move(640, 20);
  }
  await control.click();
}

export async function typeOnMachine(page: Page, text: string): Promise<void> {
  for (const char of text) await page.keyboard.press(char === ' ' ? 'Space' : char === '\n' ? 'Enter' : char);
}

/**
 * Waits until the machine shows every key typed so far: keys that come close together are
 * gathered for a moment, then shown with the next frame; a motion they started (the
 * carriage, the paper going out) ends before its result is read, however slowly a busy
 * machine plays it.
 */
export async function machineCaughtUp(page: Page): Promise<void> {
  await page.evaluate(async (gatherMs) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    await new Promise((resolve) => setTimeout(resolve, gatherMs + 10));
    await frame();
    const motions = document.getAnimations().filter((motion) => Number.isFinite(Number(motion.effect?.getComputedTiming().endTime)));
    await Promise.all(motions.map((motion) => motion.finished.catch(() => undefined)));
    await frame();
    await frame();
  }, GATHER_MS);
}

/** The text on the sheet in the machine, as the view shows it once it has caught up with the keys. */
export async function machineText(page: Page): Promise<string> {
  await machineCaughtUp(page);
  return page.evaluate(() => {
    const rows = new Map<number, string[]>();
    for (const glyph of document.querySelectorAll<SVGTextElement>('.paper-glyphs .glyph')) {
      const row = rows.get(Number(glyph.dataset.row)) ?? [];
      row[Number(glyph.dataset.col)] = glyph.textContent ?? '';
      rows.set(Number(glyph.dataset.row), row);
    }
    return [...rows.entries()]
      .sort((a, b) => a[0] - b[0])
      .map(([, chars]) => Array.from(chars, (c) => c ?? ' ').join('').trim())
      .join('\n');
  });
}

export interface SeededBook {
  title: string;
  /** "shelved" puts the book on the shelf. */
  status?: 'book' | 'shelved';
  /** Sheets already filed in Unsorted, as lines of text each. */
  sheets?: string[][];
}

/**
 * Lays a workspace with books into a new folder of the origin's private file system and
 * makes it the remembered workspace, as a writer's earlier run would have left it.
 */
export async function seedWorkspace(page: Page, folder: string, books: SeededBook[]): Promise<void> {
  await page.evaluate(
    async ([name, seeded]) => {
      const root = await (await navigator.storage.getDirectory()).getDirectoryHandle(name, { create: true });
      const write = async (path: string, text: string) => {
        let dir = root;
        const parts = path.split('/');
        for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part, { create: true });
        const writable = await (await dir.getFileHandle(parts.at(-1)!, { create: true })).createWritable();
        await writable.write(text);
        await writable.close();
      };
      const now = Date.now();
      const entries: { id: string; folderName: string; lastOpened: number }[] = [];
      for (const [index, book] of seeded.entries()) {
        const id = crypto.randomUUID();
        const folderName = book.title;
        const unsorted: string[] = [];
        for (const lines of book.sheets ?? []) {
          const sheetId = crypto.randomUUID();
          const cells = lines.flatMap((line, row) =>
            [...line].map((char, col) => ({ row: row + 6, col: col + 10, strikes: [{ char, weight: 1, dx: 0, dy: 0, rot: 0, opacity: 1, color: 'black' }] })),
          );
          const record = { id: sheetId, createdAt: now, completedAt: now, sheet: { cols: 82, rows: 70, cells }, machine: null, sceneId: null, variantOf: null, ejectedAt: now, stackId: null };
          await write(`${folderName}/.clattern/sheets/${sheetId}.json`, JSON.stringify(record, null, 2));
          unsorted.push(sheetId);
        }
        const record = {
          id,
          folderName,
          title: book.title,
          status: book.status ?? 'book',
          spark: { text: '', writtenAt: now },
          promise: '',
          lastPlace: { sceneId: null, sheetId: null, row: 6, col: 10, mode: 'scene' },
          createdAt: now,
          updatedAt: now,
          preview: '',
          sheetCount: unsorted.length,
        };
        await write(`${folderName}/.clattern/project.json`, JSON.stringify(record, null, 2));
        await write(`${folderName}/.clattern/order.json`, JSON.stringify({ byScene: {}, unsorted }, null, 2));
        entries.push({ id, folderName, lastOpened: now - (seeded.length - index) * 60_000 });
      }
      await write('library.json', JSON.stringify({ format: 5, books: entries, lastBookId: entries.at(-1)?.id ?? null }, null, 2));
      await new Promise<void>((resolve, reject) => {
        const request = indexedDB.open('clattern-workspace', 1);
        request.onupgradeneeded = () => request.result.createObjectStore('handles');
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const tx = request.result.transaction('handles', 'readwrite');
          tx.objectStore('handles').put(root, 'root');
          tx.oncomplete = () => resolve();
          tx.onerror = () => reject(tx.error);
        };
      });
      localStorage.setItem('clattern.workspace.v1', JSON.stringify({ rootPath: name }));
    },
    [folder, books] as const,
  );
}

/**
 * The program opened on a remembered workspace with one book (by default an empty one),
 * gone straight to the typewriter from "Continue typing". A build that opens on the
 * typewriter by itself (an older one, for comparisons) is simply taken as it opens.
 */
export async function openTypewriter(browser: Browser, viewport = { width: 1280, height: 800 }, book: SeededBook = { title: 'Test book' }): Promise<AppPage> {
  const opened = await openPage(browser, '/__blank', { viewport });
  await seedWorkspace(opened.page, `typewriter-${Date.now()}-${Math.random().toString(36).slice(2, 8)}`, [book]);
  await opened.page.goto('http://localhost:4173/');
  await opened.page.waitForFunction(
    () => document.body.classList.contains('typewriter-screen') || [...document.querySelectorAll('button')].some((b) => b.textContent === 'To the typewriter'),
    null,
    { timeout: 60_000 },
  );
  if (!(await opened.page.evaluate(() => document.body.classList.contains('typewriter-screen')))) {
    await opened.page.getByRole('button', { name: 'To the typewriter' }).click();
  }
  await opened.page.waitForSelector('body.typewriter-screen .typewriter .field-scale__tick');
  return opened;
}
