// Start-up and memory of the real window beside WebKitGTK's own MiniBrowser on a blank page,
// as a person at the screen sees them. Each run starts the program with a fresh profile
// (empty data, cache and configuration folders: no shader, GStreamer or web caches) on a
// virtual display of this script's own, and watches the screen through the X server:
//
// - mapped: the program's top-level window was mapped;
// - content: the window shows the page (for folioloom the paper of the typewriter, for
//   MiniBrowser a blank page in the paper's colour): the first look at the screen in which
//   at least 3 % of a grid over the window is that warm light colour;
// - interactive (folioloom only): from the moment the content shows, the letter x is typed
//   through XTEST every 40 ms; the time at which the first letter is seen on the paper at
//   the print point (ink where there was none);
// - PSS and threads, summed over the program and every process it started (WebKit's web and
//   network processes), read from /proc/<pid>/smaps_rollup 6 s after the start.
//
// The runs of the two programs alternate, so that whatever else the machine is doing weighs
// on both alike; compare the figures of one run of this script with each other.
//
// Run: node scripts/bench/run.mjs scripts/bench/host-start.ts [rounds, default 8] [--compare=<other build of folioloom>]
// (BENCH_SHOTS=<folder> also saves a picture of every window 6 s after its start)
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { hostBinary } from '../../tests/host/webdriver';
import { memoryOf, processTree } from './host-process';
import { X11Display, screenPng } from './host-x11';

const args = process.argv.slice(2);
const PAIRS = Number(args.find((a) => !a.startsWith('--')) ?? 8);
const compareArg = args.find((a) => a.startsWith('--compare='));
/** Another build of the program, such as the one before a change, run in turn with the other two. */
const COMPARE = compareArg ? path.resolve(compareArg.slice('--compare='.length)) : null;
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const PAPER = 'f2ead8';
const BLANK_PAGE = `data:text/html,<!doctype html><body style="margin:0;background:%23${PAPER}"></body>`;
const MEMORY_AT_MS = 6000;
const GIVE_UP_MS = 15_000;
const KEY_EVERY_MS = 40;
const SCREEN = { width: 1600, height: 1000 };

interface RunFigures {
  mapped: number | null;
  content: number | null;
  interactive: number | null;
  pssMiB: number;
  processes: number;
  threads: number;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function luma(rgb: number): number {
  return 0.299 * ((rgb >> 16) & 0xff) + 0.587 * ((rgb >> 8) & 0xff) + 0.114 * (rgb & 0xff);
}

/** The paper's warm light colour, give or take its grain and shading; not GTK's grey, not white. */
function paperLike(rgb: number): boolean {
  const r = (rgb >> 16) & 0xff;
  const g = (rgb >> 8) & 0xff;
  const b = rgb & 0xff;
  return r >= 200 && g >= 190 && b >= 150 && r - b >= 12 && r - b <= 60;
}

/** Starts a private X server and returns its display name and a way to stop it. */
async function startXServer(): Promise<{ display: string; stop(): Promise<void> }> {
  for (let number = 90; number < 140; number++) {
    if (existsSync(`/tmp/.X11-unix/X${number}`) || existsSync(`/tmp/.X${number}-lock`)) continue;
    const server = spawn('Xvfb', [`:${number}`, '-screen', '0', `${SCREEN.width}x${SCREEN.height}x24`, '-nolisten', 'tcp'], { stdio: 'ignore' });
    const deadline = Date.now() + 10_000;
    while (!existsSync(`/tmp/.X11-unix/X${number}`)) {
      if (server.exitCode !== null || Date.now() > deadline) throw new Error(`Xvfb :${number} did not start`);
      await sleep(50);
    }
    return {
      display: `:${number}`,
      async stop() {
        const exited = new Promise((resolve) => server.once('exit', resolve));
        server.kill('SIGTERM');
        await exited;
      },
    };
  }
  throw new Error('no free display number for Xvfb');
}

async function stopTree(child: ChildProcess): Promise<void> {
  const tree = child.pid ? processTree(child.pid) : [];
  if (child.exitCode === null && child.signalCode === null) {
    const exited = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    await Promise.race([exited, sleep(3000)]);
  }
  // WebKit's helpers follow their parent; any left behind are ended by their own ids.
  await sleep(200);
  for (const pid of tree) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // Already gone.
    }
  }
}

/** Counts how many points of a grid over the window are paper-coloured. */
async function paperShare(x: X11Display, window: { x: number; y: number; width: number; height: number }): Promise<number> {
  const strip = await x.pixels(window.x, window.y + Math.round(window.height * 0.3), window.width, Math.round(window.height * 0.4));
  let paper = 0;
  let seen = 0;
  for (let i = 0; i < strip.length; i += 37) {
    seen++;
    if (paperLike(strip[i]!)) paper++;
  }
  return paper / seen;
}

/** Dark pixels just left of the print point, where a struck letter stands. */
async function inkAtPrintPoint(x: X11Display, window: { x: number; y: number; width: number; height: number }): Promise<number> {
  const px = window.x + Math.round(window.width * 0.5);
  const py = window.y + Math.round(window.height * 0.55);
  const region = await x.pixels(px - 100, py - 22, 98, 26);
  return region.filter((rgb) => luma(rgb) < 150).length;
}

type Subject = 'folioloom' | 'compared' | 'MiniBrowser';

async function oneRun(x: X11Display, display: string, subject: Subject): Promise<RunFigures> {
  const profile = mkdtempSync(path.join(tmpdir(), 'folioloom-start-'));
  const env = {
    ...process.env,
    DISPLAY: display,
    XAUTHORITY: '',
    XDG_DATA_HOME: path.join(profile, 'data'),
    XDG_CACHE_HOME: path.join(profile, 'cache'),
    XDG_CONFIG_HOME: path.join(profile, 'config'),
  };
  delete (env as Record<string, string | undefined>).FOLIOLOOM_CI;
  delete (env as Record<string, string | undefined>).FOLIOLOOM_DEV_URL;
  const alreadyMapped = x.mapped.length;
  const started = Date.now();
  const child =
    subject === 'MiniBrowser'
      ? spawn(MINIBROWSER, [BLANK_PAGE], { env, stdio: 'ignore' })
      : spawn(subject === 'compared' && COMPARE ? COMPARE : hostBinary, [], { env, stdio: 'ignore' });
  const figures: RunFigures = { mapped: null, content: null, interactive: null, pssMiB: 0, processes: 0, threads: 0 };
  try {
    let window: { x: number; y: number; width: number; height: number } | null = null;
    let lastKey = 0;
    let inkBefore = 0;
    while (Date.now() - started < GIVE_UP_MS) {
      const now = Date.now() - started;
      if (figures.mapped === null && x.mapped.length > alreadyMapped) {
        const mapped = x.mapped[alreadyMapped]!;
        figures.mapped = mapped.at - started;
        window = await x.geometry(mapped.window);
        await x.movePointer(window.x + Math.round(window.width / 2), window.y + Math.round(window.height * 0.8));
      }
      if (window && figures.content === null && (await paperShare(x, window)) >= 0.03) {
        figures.content = now;
        if (subject === 'MiniBrowser') break;
        inkBefore = await inkAtPrintPoint(x, window);
      }
      if (window && figures.content !== null && subject !== 'MiniBrowser') {
        if ((await inkAtPrintPoint(x, window)) > inkBefore + 4) {
          figures.interactive = Date.now() - started;
          break;
        }
        if (Date.now() - lastKey >= KEY_EVERY_MS) {
          lastKey = Date.now();
          await x.pressKey('x');
        }
      }
      await sleep(4);
    }
    const wait = MEMORY_AT_MS - (Date.now() - started);
    if (wait > 0) await sleep(wait);
    if (child.pid) Object.assign(figures, memoryOf(child.pid));
    // BENCH_SHOTS=<folder> keeps a picture of each window as it stood when memory was read.
    if (process.env.BENCH_SHOTS && window) {
      writeFileSync(path.join(process.env.BENCH_SHOTS, `${subject}-${started}.png`), await screenPng(x, window.x, window.y, window.width, window.height));
    }
  } finally {
    await stopTree(child);
    rmSync(profile, { recursive: true, force: true });
  }
  return figures;
}

function median(values: number[]): number | null {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle]! : (sorted[middle - 1]! + sorted[middle]!) / 2;
}

function column(runs: RunFigures[], pick: (run: RunFigures) => number | null, unit: string, digits = 0): string {
  const values = runs.map(pick).filter((v): v is number => v !== null);
  const mid = median(values);
  if (mid === null) return '—'.padEnd(26);
  const text = `${mid.toFixed(digits)} ${unit} (${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)})`;
  return (values.length < runs.length ? `${text} [${runs.length - values.length} missed]` : text).padEnd(26);
}

if (!existsSync(hostBinary)) throw new Error(`${hostBinary} is missing: build the host first (scripts/setup.sh)`);
if (!existsSync(MINIBROWSER)) throw new Error(`${MINIBROWSER} is missing: install the Debian package libwebkit2gtk-4.1-0`);

const server = await startXServer();
const subjects: Subject[] = COMPARE ? ['folioloom', 'compared', 'MiniBrowser'] : ['folioloom', 'MiniBrowser'];
const results: Record<Subject, RunFigures[]> = { folioloom: [], compared: [], MiniBrowser: [] };
try {
  const x = await X11Display.open(server.display);
  try {
    for (let round = 0; round < PAIRS; round++) {
      // Each round starts with the next subject, so that none always runs first.
      const order = subjects.map((_, i) => subjects[(i + round) % subjects.length]!);
      for (const subject of order) {
        const run = await oneRun(x, server.display, subject);
        results[subject].push(run);
        console.log(
          `${subject.padEnd(12)} mapped ${run.mapped ?? '—'} ms, content ${run.content ?? '—'} ms, interactive ${run.interactive ?? '—'} ms, ` +
            `PSS ${run.pssMiB.toFixed(0)} MiB over ${run.processes} processes and ${run.threads} threads`,
        );
      }
    }
  } finally {
    x.close();
  }
} finally {
  await server.stop();
}

console.log(`\nmedians (min–max) of ${PAIRS} runs each, fresh profile, ${SCREEN.width}x${SCREEN.height} Xvfb; folioloom is ${hostBinary}${COMPARE ? `, compared is ${COMPARE}` : ''}`);
console.log(`${''.padEnd(13)}${'mapped'.padEnd(26)}${'content'.padEnd(26)}${'interactive'.padEnd(26)}${'PSS'.padEnd(26)}threads`);
for (const subject of subjects) {
  const runs = results[subject];
  console.log(
    subject.padEnd(13) +
      column(runs, (r) => r.mapped, 'ms') +
      column(runs, (r) => r.content, 'ms') +
      column(runs, (r) => r.interactive, 'ms') +
      column(runs, (r) => r.pssMiB, 'MiB') +
      column(runs, (r) => r.threads, ''),
  );
}
const theirs = median(results.MiniBrowser.map((r) => r.pssMiB));
for (const subject of subjects.filter((s) => s !== 'MiniBrowser')) {
  const ours = median(results[subject].map((r) => r.pssMiB));
  if (ours !== null && theirs !== null && theirs > 0) console.log(`PSS of ${subject} / MiniBrowser: ${(ours / theirs).toFixed(2)}x`);
}
