// Typing in the real window (WebKitGTK under Xvfb, driven through WebKitWebDriver) at 15 keys
// per second, measured inside the page:
// - key to painted: from the key event's time stamp to the second animation frame after it,
//   whose callbacks run once the frame holding the glyph has been drawn;
// - waiting: from the key event's time stamp to the start of its handling; a key typed while
//   the one before it was still unpainted counts as "behind another";
// - frames: the intervals between animation frames while typing.
// Three phases in one run: an empty sheet (the machine as it starts), a sheet already holding
// 3,000 characters (filled through the machine's own key handling with wider margins in live
// mode, without spaces so that each is a glyph, leaving four empty lines in the middle to type on), and the floor: the same window
// with the machine taken away and a page that only appends a span per key. The program is then
// closed and started again, and the same full sheet, taken from the book into the machine as a
// writer returning to it finds it, is typed on once more. The program's PSS (all its processes)
// is read at each step, in a book of 1,000 sheets.
//
// Run: xvfb-run -a -s '-screen 0 1600x1000x24' node scripts/bench/run.mjs scripts/bench/host-typing.ts [keys per phase, default 150] [--binary=<other build of folioloom>]
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { describeMemory, memoryByProcess, memoryOf } from './host-process';
import { layOutLibrary } from './library-fixture';
import { X11Display, screenPng } from './host-x11';
import { Keys, hostBinary, newSession, startDriver, waitFor, type KeyAction, type Session } from '../../tests/host/webdriver';

const args = process.argv.slice(2);
const binaryArg = args.find((a) => a.startsWith('--binary='));
const KEYS_PER_PHASE = Number(args.find((a) => !a.startsWith('--')) ?? 150);
/** Another build of the program to measure instead of build/folioloom, such as the one before a change. */
const BINARY = binaryArg ? path.resolve(binaryArg.slice('--binary='.length)) : hostBinary;
const KEY_INTERVAL_MS = 1000 / 15;
const FILL_CHARACTERS = 3000;
const TEXT = 'it was a bright cold day in april and the clocks were striking thirteen winston smith ';
const SETTINGS = { volume: 0.62, seed: 1947, leftMargin: 1, rightMargin: 81, typeface: 'courier-times', machineZoom: 1, printMode: 'live' };

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

interface PhaseReport {
  toPaint: number[];
  waiting: number[];
  behind: number;
  frames: number[];
  glyphs: number;
}

// Installed once per document: a key's time stamp, when its handling began and when the second
// frame after it ran; and every frame's interval while `typingBench.recording` is set.
const INSTRUMENT = `
  const bench = { recording: false, keys: [], frames: [], last: 0, unpainted: 0 };
  window.typingBench = bench;
  window.addEventListener('keydown', (event) => {
    if (!bench.recording || event.key === 'Shift') return;
    const key = { at: event.timeStamp, handled: performance.now(), painted: 0, behind: bench.unpainted > 0 };
    bench.keys.push(key);
    bench.unpainted++;
    requestAnimationFrame(() => requestAnimationFrame(() => {
      key.painted = performance.now();
      bench.unpainted--;
    }));
  }, true);
  const frame = (now) => {
    if (bench.recording && bench.last) bench.frames.push(now - bench.last);
    bench.last = now;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
`;

const machineReady = (session: Session) => waitFor<number>(session, "return document.querySelectorAll('.typewriter .field-scale__tick').length", (n) => n === 83, 90_000);

/** Keys at 15 per second through the driver: letters and spaces, a carriage return every `line` keys. */
function pacedKeys(count: number, line: number): KeyAction[] {
  const actions: KeyAction[] = [];
  for (let i = 0; i < count; i++) {
    const key = (i + 1) % line === 0 ? Keys.Enter : TEXT[i % TEXT.length]!;
    actions.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key }, { type: 'pause', duration: Math.round(KEY_INTERVAL_MS) });
  }
  return actions;
}

async function typePhase(session: Session, line: number): Promise<PhaseReport> {
  await session.executeSync('window.typingBench.keys = []; window.typingBench.frames = []; window.typingBench.recording = true;');
  // The driver is sent a line's worth at a time, so that a slow answer cannot bunch the keys.
  const actions = pacedKeys(KEYS_PER_PHASE, line);
  for (let from = 0; from < actions.length; from += 60) await session.pressKeys(actions.slice(from, from + 60));
  await sleep(500);
  return session.executeSync<PhaseReport>(`
    const bench = window.typingBench;
    bench.recording = false;
    const keys = bench.keys.filter((k) => k.painted > 0);
    return {
      toPaint: keys.map((k) => k.painted - k.at),
      waiting: keys.map((k) => k.handled - k.at),
      behind: keys.filter((k) => k.behind).length,
      frames: bench.frames,
      glyphs: document.querySelectorAll('.paper-glyphs .glyph').length,
    };`);
}

/**
 * Fills the sheet through the machine's key handling, as fast as it takes them: up to the top
 * line, whole lines down to the bottom except four in the middle, and back up to the first of
 * those with the carriage at the margin. Returns how many glyphs the sheet then holds.
 */
async function fillSheet(session: Session): Promise<number> {
  return session.executeAsync<number>(
    `const [count, text, done] = arguments;
     const press = (key) => window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
     const rows = Math.round(parseFloat(getComputedStyle(document.querySelector('.paper')).height) / 31);
     const perLine = ${SETTINGS.rightMargin - SETTINGS.leftMargin};
     const gapFrom = Math.floor(rows / 2) - 2;
     const steps = [];
     for (let i = 0; i < 6; i++) steps.push('ArrowUp');
     let typed = 0;
     let row = 0;
     for (; row < rows && typed < count; row++) {
       if (row >= gapFrom && row < gapFrom + 4) {
         steps.push('ArrowDown');
         continue;
       }
       for (let c = 0; c < perLine; c++, typed++) steps.push(text[typed % text.length]);
       if (row === rows - 1) break;
       steps.push('Enter');
     }
     // Back to the first empty line with the carriage at the margin: up to the line above it, then a return.
     for (; row > gapFrom - 1; row--) steps.push('ArrowUp');
     steps.push('Enter');
     // A few hundred keys per task, with frames between them, as a fast typist's burst would come.
     let at = 0;
     const next = () => {
       for (const end = Math.min(steps.length, at + 200); at < end; at++) press(steps[at]);
       if (at < steps.length) setTimeout(next, 0);
       else setTimeout(() => done(document.querySelectorAll('.paper-glyphs .glyph').length), 500);
     };
     next();`,
    FILL_CHARACTERS,
    // Without spaces, so that every one of the characters is a glyph on the sheet.
    TEXT.replace(/ /g, '.'),
  );
}

/** The same window with the machine taken away: a key only appends a span. */
async function emptyPage(session: Session): Promise<void> {
  await session.executeSync(`
    document.body.className = '';
    const line = document.createElement('div');
    line.style.cssText = 'font: 15px monospace; color: #000; background: #fff; position: fixed; inset: 0';
    document.body.replaceChildren(line);
    window.addEventListener('keydown', (event) => {
      event.stopPropagation();
      event.preventDefault();
      const span = document.createElement('span');
      span.textContent = event.key.length === 1 ? event.key : ' ';
      line.append(span);
    }, true);`);
}

/** BENCH_SHOTS=<folder> keeps pictures of the full sheet, taken off the display itself. */
async function picture(session: Session, name: string): Promise<void> {
  const folder = process.env.BENCH_SHOTS;
  if (!folder) return;
  const rect = await session.windowRect();
  const display = await X11Display.open();
  try {
    writeFileSync(path.join(folder, name), await screenPng(display, rect.x, rect.y, rect.width, rect.height));
  } finally {
    display.close();
  }
}

function quantile(sorted: number[], q: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
}

function summarise(name: string, phase: PhaseReport): void {
  const paint = [...phase.toPaint].sort((a, b) => a - b);
  const wait = [...phase.waiting].sort((a, b) => a - b);
  const frames = [...phase.frames].sort((a, b) => a - b);
  console.log(
    `${name.padEnd(30)} key to painted: median ${quantile(paint, 0.5).toFixed(1)} ms, p95 ${quantile(paint, 0.95).toFixed(1)} ms, max ${paint.at(-1)?.toFixed(1)} ms ` +
      `(${paint.length} keys) | waiting: median ${quantile(wait, 0.5).toFixed(1)} ms, max ${wait.at(-1)?.toFixed(1)} ms, behind another ${phase.behind} | ` +
      `frames: median ${quantile(frames, 0.5).toFixed(1)} ms, p95 ${quantile(frames, 0.95).toFixed(1)} ms, max ${frames.at(-1)?.toFixed(1)} ms`,
  );
}

if (!process.env.DISPLAY) {
  console.error("host-typing needs a display: run it under xvfb-run -a -s '-screen 0 1600x1000x24'");
  process.exit(1);
}

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-typing-bench-'));
// The writer's book holds 1,000 sheets; "Continue typing" on the library brings it to the machine.
const workspace = path.join(temp, 'workspace');
const [bookId] = await layOutLibrary(workspace, { books: 1, sheets: 1000, sheetLines: 10, summaries: true });
const indexFile = path.join(workspace, 'library.json');
writeFileSync(indexFile, JSON.stringify({ ...JSON.parse(readFileSync(indexFile, 'utf8')), lastBookId: bookId }, null, 2));
const driver = await startDriver({
  env: { FOLIOLOOM_CI: '1', FOLIOLOOM_CI_WORKSPACE: workspace, XDG_DATA_HOME: path.join(temp, 'data') },
});
/** "Continue typing" from the library, and the page instrumented once the machine is ready. */
async function toTheMachine(session: Session): Promise<void> {
  await session.waitForDocument(30_000);
  await waitFor(session, `const go = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'To the typewriter'); go?.click(); return !!go;`, Boolean, 60_000);
  await machineReady(session);
  await session.executeSync(INSTRUMENT);
  await sleep(1000);
}

try {
  // The program's memory at each step, process by process: what the full sheet adds, and what stays after a pause.
  const stages: string[] = [];
  const stage = (name: string): void => {
    if (driver.process.pid) stages.push(`${name}: ${describeMemory(memoryByProcess(driver.process.pid, false))}`);
  };
  const perLine = SETTINGS.rightMargin - SETTINGS.leftMargin;
  const first = await newSession(driver, { binary: BINARY });
  let empty: PhaseReport;
  let full: PhaseReport;
  let filled: number;
  try {
    await first.waitForDocument(30_000);
    await first.executeSync(`localStorage.setItem('clattern.settings.v1', ${JSON.stringify(JSON.stringify(SETTINGS))}); location.reload();`);
    await sleep(500);
    await toTheMachine(first);
    stage('machine shown');
    empty = await typePhase(first, perLine);
    // A fresh sheet for the fill, so that the empty phase's lines do not count.
    await first.executeSync("document.querySelector('[data-act=\"eject\"]').click();");
    await sleep(500);
    filled = await fillSheet(first);
    await sleep(1000);
    stage('sheet filled by keys');
    await picture(first, 'host-typing-full-before.png');
    full = await typePhase(first, perLine);
    await picture(first, 'host-typing-full-after.png');
    stage('after typing on it');
  } finally {
    // the program saves as it closes
    await first.delete().catch(() => {});
  }
  // The writer comes back the next day: the full sheet is taken from the book into the machine.
  const session = await newSession(driver, { binary: BINARY });
  try {
    await toTheMachine(session);
    stage('program started again, the full sheet back in the machine');
    const again = await typePhase(session, perLine);
    const memory = driver.process.pid ? memoryOf(driver.process.pid, false) : null;
    stage('after typing on it');
    await sleep(15_000);
    stage('15 s later');
    await emptyPage(session);
    await sleep(500);
    const floor = await typePhase(session, perLine);

    console.log(`${path.relative(process.cwd(), BINARY)}: ${KEYS_PER_PHASE} keys per phase at 15 per second; the full sheet held ${filled} glyphs before typing and ${full.glyphs} after`);
    summarise('empty sheet', empty);
    summarise(`sheet of ${filled} characters`, full);
    summarise('the same sheet after a restart', again);
    summarise('floor (a span per key)', floor);
    if (memory) console.log(`memory with the full sheet back in the machine after a restart: PSS ${memory.pssMiB.toFixed(0)} MiB over ${memory.processes} processes and ${memory.threads} threads`);
    for (const line of stages) console.log(`  PSS ${line}`);
  } finally {
    await session.delete().catch(() => {});
  }
} finally {
  await driver.stop();
  rmSync(temp, { recursive: true, force: true });
}
