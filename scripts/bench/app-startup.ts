// The program's start in the real window, on a workspace of 20 books of 1,000 typed
// sheets each (the storage benchmark's library), measured as a writer meets it:
// 1. from starting the host to the library home shown;
// 2. from "To the typewriter" on the "Continue typing" card to the machine taking keys,
//    and from starting the host to that moment when the writer clicks at once;
// 3. from "back" on a book screen to the library home shown;
// 4. from a click on the folder of a 1,000-sheet book to its book screen.
// The host is started by WebKitWebDriver on POST /session (see host-start.ts), so the
// wall-clock time before that request is the start of the process; the page reports its
// moments as performance marks, turned into the same clock through performance.timeOrigin.
// Run: node scripts/setup.sh && xvfb-run -a node scripts/bench/run.mjs scripts/bench/app-startup.ts [runs]
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { newSession, startDriver, type Session } from '../../tests/host/webdriver';
import { layOutLibrary } from './library-fixture';

const RUNS = Number(process.argv[2] ?? 5);
const BOOKS = 20;
const SHEETS = 1000;

if (!process.env.DISPLAY) {
  console.error('app-startup needs a display: run it under xvfb-run -a');
  process.exit(1);
}

function summarise(name: string, times: number[]): void {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  console.log(`${name.padEnd(58)} median ${at(0.5).toFixed(0).padStart(6)} ms   max ${sorted.at(-1)!.toFixed(0).padStart(6)} ms   (${sorted.length} runs)`);
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** The absolute time of a performance mark once it is set; clicks are made in the page so both ends share its clock. */
async function markAt(session: Session, name: string, timeoutMs = 120_000): Promise<number> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const at = await session
      .executeSync<number | null>(`const m = performance.getEntriesByName(${JSON.stringify(name)}).at(-1); return m ? performance.timeOrigin + m.startTime : null;`)
      .catch(() => null);
    if (at !== null) return at;
    await sleep(10);
  }
  throw new Error(`no mark ${name} within ${timeoutMs} ms`);
}

async function clickInPage(session: Session, selector: string, text: string | null): Promise<number> {
  return session.executeSync<number>(
    `const [selector, text] = arguments;
     const target = [...document.querySelectorAll(selector)].find((n) => text === null || n.textContent.trim() === text);
     const at = performance.timeOrigin + performance.now();
     target.click();
     return at;`,
    selector,
    text,
  );
}

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-app-start-'));
const workspace = path.join(temp, 'workspace');
try {
  const built = Date.now();
  const bookIds = await layOutLibrary(workspace, { books: BOOKS, sheets: SHEETS, sheetLines: 10 });
  // the writer last worked in Book 1: it is the one "Continue typing" offers
  const indexFile = path.join(workspace, 'library.json');
  writeFileSync(indexFile, JSON.stringify({ ...JSON.parse(readFileSync(indexFile, 'utf8')), lastBookId: bookIds[0] }, null, 2));
  console.log(`library: ${BOOKS} books of ${SHEETS} sheets, laid out in ${((Date.now() - built) / 1000).toFixed(1)} s`);
  const driver = await startDriver({ env: { FOLIOLOOM_CI: '1', FOLIOLOOM_CI_WORKSPACE: workspace, XDG_DATA_HOME: path.join(temp, 'data') } });
  const toLibrary: number[] = [];
  const continueToMachine: number[] = [];
  const startToMachine: number[] = [];
  const backToLibrary: number[] = [];
  const openBig: number[] = [];
  try {
    for (let run = 0; run < RUNS; run++) {
      // the previous window's lock would make this start wait for it to go stale
      rmSync(path.join(workspace, '.folioloom-lock.json'), { force: true });
      const started = Date.now();
      const session = await newSession(driver);
      try {
        const library = await markAt(session, 'folioloom:library-shown');
        toLibrary.push(library - started);
        const clicked = await clickInPage(session, 'button', 'To the typewriter');
        const ready = await markAt(session, 'folioloom:typewriter-ready');
        continueToMachine.push(ready - clicked);
        startToMachine.push(library - started + (ready - clicked));
        // back to the library (Escape brings the top panel with the way back), then the folder of a 1,000-sheet book
        await session.executeSync("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))");
        await clickInPage(session, '.tw-back', null);
        await markAt(session, 'folioloom:book-shown');
        // the writer reads the book screen a moment before going back: what leaving the machine saves is done by then
        await sleep(1500);
        await session.executeSync("performance.clearMarks('folioloom:book-shown'); performance.clearMarks('folioloom:library-shown');");
        const back = await clickInPage(session, '.book-top__back', null);
        backToLibrary.push((await markAt(session, 'folioloom:library-shown')) - back);
        // a render of the book screen that was still due when "back" was clicked must not count as the next book shown
        await session.executeSync("performance.clearMarks('folioloom:book-shown');");
        const folder = await clickInPage(session, '.lib-folder', null);
        openBig.push((await markAt(session, 'folioloom:book-shown')) - folder);
      } finally {
        await session.delete().catch(() => {});
      }
    }
  } finally {
    await driver.stop();
  }
  summarise('start to library home shown', toLibrary);
  summarise('"To the typewriter" on Continue typing to the machine ready', continueToMachine);
  summarise('start to the machine ready, clicking at once', startToMachine);
  summarise('"back" on the book screen to the library home shown', backToLibrary);
  summarise(`a ${SHEETS}-sheet book's folder clicked to its book screen`, openBig);
} finally {
  rmSync(temp, { recursive: true, force: true });
}
