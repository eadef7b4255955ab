// The real folioloom window for the program's end-to-end suites: started through
// WebKitWebDriver in automation mode on a data folder and a workspace of the test's own,
// and driven as a writer would, through keys and clicks.
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { processTree } from './process-tree';
import { GATHER_MS } from '../../ui/app/typewriter';
import { Keys, newSession, startDriver, waitFor as waitForScript, type Driver, type Session } from './webdriver';

export const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export interface HostApp {
  driver: Driver;
  session: Session;
  /** The host process the driver started. */
  pid: number;
  stop(): Promise<void>;
}

/** The children of a process, from the kernel's own list. */
function childrenOf(pid: number): number[] {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

async function hostChild(driverPid: number): Promise<number> {
  for (let attempt = 0; attempt < 50; attempt++) {
    const found = childrenOf(driverPid).find((pid) => {
      try {
        return readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'folioloom';
      } catch {
        return false;
      }
    });
    if (found) return found;
    await sleep(100);
  }
  throw new Error(`no folioloom process below the driver ${driverPid}`);
}

export function isRunning(pid: number): boolean {
  try {
    return !readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1]!.startsWith('Z');
  } catch {
    return false;
  }
}

export async function startApp(options: { dataHome: string; workspace?: string; env?: Record<string, string> }): Promise<HostApp> {
  const env: Record<string, string> = { ...options.env, FOLIOLOOM_CI: '1', XDG_DATA_HOME: options.dataHome };
  if (options.workspace) env.FOLIOLOOM_CI_WORKSPACE = options.workspace;
  const driver = await startDriver({ env });
  const session = await newSession(driver);
  await session.waitForDocument();
  const pid = await hostChild(driver.process.pid ?? 0);
  return {
    driver,
    session,
    pid,
    async stop() {
      // the web view's own processes too: they may still write the data folder after the window has gone
      const processes = processTree(pid);
      await session.delete().catch(() => {});
      await driver.stop();
      // The window saves what is due as it closes (up to its 5 s bound): its folders are
      // not removed under it while it writes.
      const running = () => processes.filter(isRunning);
      for (let waited = 0; running().length > 0 && waited < 8000; waited += 100) await sleep(100);
      for (const left of running()) process.kill(left, 'SIGKILL');
    },
  };
}

/** What the window shows, for a failed wait to say more than "false". */
const SCREEN_STATE = `return JSON.stringify({
  body: document.body.className,
  overlay: document.querySelector('.overlay-layer')?.textContent?.trim().slice(0, 300) ?? null,
  status: document.querySelector('.status-strip')?.textContent?.trim() ?? null,
  heading: document.querySelector('h1, h2, .book-top__title')?.textContent?.trim() ?? null,
})`;

/** The driver's wait, and on a timeout what the screen showed at the end. */
export async function waitFor<T>(session: Session, script: string, accept?: (value: T) => boolean, timeoutMs?: number): Promise<T> {
  try {
    return await waitForScript<T>(session, script, accept, timeoutMs);
  } catch (error) {
    const screen = await session.executeSync<string>(SCREEN_STATE).catch(() => 'unreadable');
    throw new Error(`${(error as Error).message}; the screen: ${screen}`);
  }
}

/** Waits until an element of the selector with exactly this text is on screen, and clicks it through WebDriver. */
export async function clickText(session: Session, selector: string, text: string): Promise<void> {
  // A screen drawn again between finding and clicking (the book screen completes itself
  // once its sheets are read) replaces the element: the click is tried on the new one.
  for (let attempt = 1; ; attempt++) {
    try {
      await markAndClick(session, selector, text);
      return;
    } catch (error) {
      if (attempt >= 5) throw error;
      await sleep(150);
    }
  }
}

/**
 * A choice of a view's "+" menu. A view drawn again as the book completes itself can take the
 * open menu with it: the "+" is pressed again until the choice shows, as a writer would.
 */
export async function chooseFromAdd(session: Session, view: string, label: string): Promise<void> {
  const shown = `return [...document.querySelectorAll('${view} .add-menu__item')].some((n) => n.offsetParent !== null && n.textContent.trim() === ${JSON.stringify(label)})`;
  for (let attempt = 1; ; attempt++) {
    await clickOn(session, `${view} .add-menu__button`);
    try {
      await waitForScript<boolean>(session, shown, undefined, 5_000);
      break;
    } catch (error) {
      if (attempt >= 4) throw error;
    }
  }
  await clickText(session, `${view} .add-menu__item`, label);
}

/** Clicks the element a selector finds, found again should a drawing replace it before the click lands. */
export async function clickOn(session: Session, selector: string): Promise<void> {
  for (let attempt = 1; ; attempt++) {
    try {
      await session.click(await session.findElement(selector));
      return;
    } catch (error) {
      if (attempt >= 5 || !String(error).includes('stale element')) throw error;
      await sleep(150);
    }
  }
}

async function markAndClick(session: Session, selector: string, text: string): Promise<void> {
  await waitFor<boolean>(
    session,
    `const target = [...document.querySelectorAll(${JSON.stringify(selector)})].find((n) => n.offsetParent !== null && n.textContent.trim() === ${JSON.stringify(text)});
     document.querySelectorAll('[data-test-target]').forEach((n) => n.removeAttribute('data-test-target'));
     if (target) target.setAttribute('data-test-target', '');
     return !!target;`,
  );
  await session.click(await session.findElement('[data-test-target]'));
}

const TYPEWRITER_SHOWN = "return document.body.classList.contains('typewriter-screen') && !!document.querySelector('.typewriter .field-scale__tick')";

export const onTypewriter = (session: Session) => waitFor<boolean>(session, TYPEWRITER_SHOWN);

/** The text on the sheet in the machine, as the view shows it once it has caught up with the
 * keys: keys that come close together are gathered for a moment, then drawn with the next frame. */
export const machineText = (session: Session) =>
  session.executeAsync<string>(`
    const done = arguments[arguments.length - 1];
    const read = () => {
      const rows = new Map();
      for (const glyph of document.querySelectorAll('.paper-glyphs .glyph')) {
        const row = rows.get(Number(glyph.dataset.row)) ?? [];
        row[Number(glyph.dataset.col)] = glyph.textContent;
        rows.set(Number(glyph.dataset.row), row);
      }
      return [...rows.entries()].sort((a, b) => a[0] - b[0]).map(([, chars]) => Array.from(chars, (c) => c ?? ' ').join('').trim()).join('\\n');
    };
    setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(() => done(read()))), ${GATHER_MS + 10});`);

export async function press(session: Session, key: string, times = 1): Promise<void> {
  const actions = [];
  for (let i = 0; i < times; i++) actions.push({ type: 'keyDown' as const, value: key }, { type: 'keyUp' as const, value: key });
  await session.pressKeys(actions);
}

export async function pressCtrl(session: Session, key: string): Promise<void> {
  await session.pressKeys([
    { type: 'keyDown', value: Keys.Control },
    { type: 'keyDown', value: key },
    { type: 'keyUp', value: key },
    { type: 'keyUp', value: Keys.Control },
  ]);
}

/** Library → a new book through Ctrl+N → its book screen. */
export async function createBook(session: Session, title: string): Promise<void> {
  await waitFor(session, "return !!document.querySelector('.lib-heading')");
  await pressCtrl(session, 'n');
  const field = await session.findElement('.ol-new-book input');
  await session.sendKeys(field, `${title}${Keys.Enter}`);
  await waitFor(session, "return !!document.querySelector('.book-top__title')");
}

/** The book screen's or the continue card's "To the typewriter". */
export async function toTypewriter(session: Session): Promise<void> {
  // The library draws its folders at once and again when every book is read; a click
  // aimed at the button of the first drawing can land beside it in the second. A writer
  // whose click did nothing clicks again, and so does this.
  for (let attempt = 1; ; attempt++) {
    await clickText(session, 'button', 'To the typewriter');
    try {
      await waitForScript<boolean>(session, TYPEWRITER_SHOWN, undefined, 5_000);
      break;
    } catch {
      const stillThere = await session.executeSync<boolean>(
        "return [...document.querySelectorAll('button')].some((n) => n.offsetParent !== null && n.textContent.trim() === 'To the typewriter')",
      );
      if (!stillThere || attempt >= 3) break;
    }
  }
  await onTypewriter(session);
}

type StoredSheet = { sheet: { cells: { row: number; col: number; strikes: { char: string }[] }[] } };

/** A stored sheet's text as the machine shows it, each line trimmed. */
function storedText(record: StoredSheet): string {
  const rows = new Map<number, string[]>();
  for (const cell of record.sheet.cells) {
    const row = rows.get(cell.row) ?? [];
    row[cell.col] = cell.strikes.at(-1)?.char ?? ' ';
    rows.set(cell.row, row);
  }
  return [...rows.entries()]
    .sort((a, b) => a[0] - b[0])
    .map(([, chars]) => Array.from(chars, (c) => c ?? ' ').join('').trim())
    .join('\n');
}

/** One sheet's text in a book folder, read from its record on disk. */
export function sheetTextOnDisk(workspace: string, book: string, id: string): string {
  return storedText(JSON.parse(readFileSync(path.join(workspace, book, '.clattern', 'sheets', `${id}.json`), 'utf8')) as StoredSheet);
}

/** Waits until the process has ended (a zombie counts as ended). */
export async function waitForExit(pid: number, timeoutMs = 10_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (isRunning(pid)) {
    if (Date.now() > deadline) throw new Error(`host ${pid} still runs`);
    await sleep(50);
  }
}

/** Carriage returns until the sheet passes the bottom and is ejected. */
export async function ejectByReturns(session: Session): Promise<void> {
  const rows = await session.executeSync<number>("return Math.round(document.querySelector('.paper').offsetHeight / 31)");
  const row = await session.executeSync<number>("return Math.max(0, ...[...document.querySelectorAll('.paper-glyphs .glyph')].map((g) => Number(g.dataset.row)))");
  await press(session, Keys.Enter, rows - row);
  await waitFor(session, "return document.querySelectorAll('.paper-glyphs .glyph').length === 0");
}

/** Every sheet's text in a book folder, read from the records on disk. */
export function sheetTextsOnDisk(workspace: string, book: string): string[] {
  const dir = path.join(workspace, book, '.clattern', 'sheets');
  let names: string[] = [];
  try {
    names = readdirSync(dir).filter((name) => name.endsWith('.json'));
  } catch {
    return [];
  }
  return names.map((name) => sheetTextOnDisk(workspace, book, name.slice(0, -'.json'.length)));
}

/** A fresh data folder and workspace for each start of the window, below a suite's folder. */
export function freshFolders(temp: string): () => { dataHome: string; workspace: string } {
  let runs = 0;
  return () => {
    runs++;
    return { dataHome: path.join(temp, `data-${runs}`), workspace: path.join(temp, `workspace-${runs}`) };
  };
}

/** A space of the book from the rail; the book may be drawn again as it opens, so the click is repeated until the view shows. */
export async function toSpace(session: Session, space: string, view: string): Promise<void> {
  await waitFor(session, `const shown = !!document.querySelector('${view}'); if (!shown) document.querySelector('.rail__item[data-space="${space}"]')?.click(); return shown;`);
}

/**
 * Real pointer and key input from the display server, as a writer's mouse and keyboard send
 * it: the window's own menus, native popups and focus changes answer only to these.
 */
export interface XInput {
  /** Presses and releases a button at a point of the page (CSS pixels from its top-left). */
  click(x: number, y: number, button?: 1 | 3): void;
  /** Key names as X knows them ("Escape", "Tab", "Down", "Return"). */
  key(...names: string[]): void;
  /** Text typed key by key, as from a keyboard. */
  type(text: string): void;
  /** A PNG of the window as the display shows it (ImageMagick's import). */
  picture(file: string): void;
  /** The windows shown on the display: a menu the web view pops up is one more. */
  shownWindows(): number;
}

export function xInput(app: HostApp): XInput {
  const run = (...args: string[]) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
  const window = run('search', '--onlyvisible', '--pid', String(app.pid)).split('\n').at(-1)!;
  run('windowfocus', '--sync', window);
  return {
    click(x, y, button = 1) {
      run('mousemove', '--sync', '--window', window, String(Math.round(x)), String(Math.round(y)));
      run('click', String(button));
    },
    key(...names) {
      run('key', '--delay', '40', ...names);
    },
    type(text) {
      run('type', '--delay', '40', text);
    },
    picture(file) {
      // from the display, not the driver: the driver's screenshot waits on the page and can hang
      execFileSync('import', ['-window', window, file]);
    },
    shownWindows() {
      // a popup has no owner's name or process to search by; every mapped window counts
      return execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' })
        .split('\n')
        .filter((line) => /^\s+0x[0-9a-f]+ /.test(line)).length;
    },
  };
}

/** The centre of the element a selector finds, in page pixels. */
export const centreOf = (session: Session, selector: string) =>
  session.executeSync<{ x: number; y: number }>(
    `const box = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
  );
