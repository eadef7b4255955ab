// Typing in the real window beside the web engine's own text field, in one run: folioloom's
// typewriter and a plain <textarea> in WebKitGTK's MiniBrowser (the floor), each started
// through WebKitWebDriver under the same Xvfb, typed on with real X key events from xdotool,
// and measured by the CPU time of each program's whole process tree (the window, its web
// and network processes). Every phase runs on both, one after the other, in every round:
// 1. a burst: 600 keys sent 2 ms apart (a fast typist's run, a held key): how long until the
//    last key is on the paper and the program is idle again, and the CPU it took;
// 2. 15 keys per second on an empty sheet, and 3. on a sheet filled to row 38 (the textarea
//    holding as many characters): CPU per key, and how far the paper fell behind each key;
// 4. 15 keys per second while another process keeps one core busy the whole time.
// After each phase the text is compared with what was sent: a key lost or out of order is
// counted. One xdotool sends each phase's keys, spacing them itself. "Behind" is, for every
// letter, the time from when the program could have taken the key to the first frame after
// the one that shows it: the keys' own time stamps (the display server's clock) give when
// each was sent relative to the first, and the key the program took soonest after it was
// sent sets where that clock stands on the page's.
// With --explain, folioloom's bursts are typed again with one part of its work switched off
// at a time (the sounds, the ink, the glyph boxes, the paper's motion, the keystroke log, the
// saves, every frame), to show what each costs, and so is a run at 15 keys a second.
//
// Run: xvfb-run -a -s '-screen 0 1600x1000x24' node scripts/bench/run.mjs scripts/bench/typing-burst.ts [--rounds=3] [--binary=<other build of folioloom>] [--explain]
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { memoryOf, processTree } from './host-process';
import { createBook, machineText, sleep, toTypewriter } from '../../tests/host/app-support';
import { hostBinary, newSession, removeTempFolder, startDriver, type Driver, type Session } from '../../tests/host/webdriver';

const args = process.argv.slice(2);
const option = (name: string): string | undefined => args.find((a) => a.startsWith(`--${name}=`))?.slice(name.length + 3);
const ROUNDS = Number(option('rounds') ?? 3);
const BINARY = option('binary') ? path.resolve(option('binary')!) : hostBinary;
const EXPLAIN = args.includes('--explain');
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

const BURST_KEYS = 600;
const BURST_SPACING_MS = 2;
const PACED_KEYS = 173;
const PACED_SPACING_MS = 1000 / 15;
/** The sheet filled by keys down to this row, as a writer's page near its end. */
const FULL_ROWS = 38;
const LINE = 'it was a bright cold day in april and the clocks were striking';
const FILL_LINE = 'thecloc.kswerest.rikingt.hirteen.winston.smith.hischin.nuzzledin';

/** Lines of LINE, broken with a carriage return, `count` keys in all. */
function typedText(count: number): string {
  let text = '';
  while (text.length < count) text += (text ? '\n' : '') + LINE;
  return text.slice(0, count);
}

const isLetter = (c: string): boolean => c !== ' ' && c !== '\n';

function keysym(c: string): string {
  return c === '\n' ? 'Return' : c === ' ' ? 'space' : c === '.' ? 'period' : c;
}

function run(command: string, commandArgs: string[]): Promise<string> {
  return new Promise((resolve, reject) => {
    const child = spawn(command, commandArgs, { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    child.stderr.on('data', (chunk) => (err += chunk));
    child.on('error', reject);
    child.on('exit', (code) => (code === 0 ? resolve(out) : reject(new Error(`${command} ${commandArgs.slice(0, 4).join(' ')} exited ${code}: ${err}`))));
  });
}

/** CPU time (user and system) of a process and everything it started, in ms. */
function treeCpuMs(root: number): number {
  let ticks = 0;
  for (const pid of processTree(root)) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // the process ended while we looked
    }
  }
  // the kernel counts in clock ticks of 10 ms
  return ticks * 10;
}

async function processNamed(root: number, name: string): Promise<number> {
  for (let attempt = 0; attempt < 100; attempt++) {
    const found = processTree(root).find((pid) => {
      try {
        return readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === name;
      } catch {
        return false;
      }
    });
    if (found) return found;
    await sleep(100);
  }
  throw new Error(`no ${name} process under ${root}`);
}

async function windowOf(pid: number): Promise<string> {
  for (let attempt = 0; attempt < 50; attempt++) {
    const found = (await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)]).catch(() => '')).trim().split('\n').filter(Boolean).at(-1);
    if (found) return found;
    await sleep(200);
  }
  throw new Error(`no window of process ${pid}`);
}

// Installed once per page. Every key down is noted with the page's clock; a letter counts as
// on the paper at the first frame after the one that shows it. `shown` is how the program
// reports a letter shown: the textarea's input, or a glyph added to the sheet.
const INSTRUMENT = `
  const bench = { keys: [], letters: [], drawn: 0, lettersPainted: 0 };
  window.typingBench = bench;
  window.addEventListener('keydown', (event) => bench.keys.push([Date.now(), event.timeStamp]), true);
  const painted = (drawn) => {
    const at = Date.now();
    for (; bench.lettersPainted < drawn; bench.lettersPainted++) bench.letters.push(at);
  };
  window.typingBenchShown = (count, framesUntilPainted) => {
    bench.drawn += count;
    const drawn = bench.drawn;
    const frame = (left) => requestAnimationFrame(() => (left > 1 ? frame(left - 1) : painted(drawn)));
    frame(framesUntilPainted);
  };`;
const FLOOR_SHOWN = `
  const field = document.querySelector('textarea');
  // the textarea's own input event comes before the frame that paints the letter
  field.addEventListener('input', (event) => { if (event.data && event.data !== ' ') window.typingBenchShown(1, 2); });`;
const APP_SHOWN = `
  // glyphs are added while a frame is being made: the next frame comes after it was painted
  const layer = document.querySelector('.paper-glyphs');
  const glyphs = layer.getElementsByClassName('glyph');
  let counted = glyphs.length;
  new MutationObserver(() => {
    const added = glyphs.length - counted;
    counted = glyphs.length;
    if (added > 0) window.typingBenchShown(added, 1);
  }).observe(layer, { childList: true, subtree: true });`;

interface Program {
  name: string;
  driver: Driver;
  session: Session;
  /** The window's process: its tree is what is measured. */
  pid: number;
  window: string;
  /** Text as the program shows it, lines trimmed. */
  text(): Promise<string>;
  /** A fresh, empty place to type on. */
  fresh(): Promise<void>;
  /** The same place holding a full page. */
  full(): Promise<void>;
}

interface Measured {
  keys: number;
  seen: number;
  /** From the first key sent to the last letter on the paper, ms. */
  lastPainted: number;
  /** From the first key sent until the whole tree was idle again, ms. */
  idle: number;
  cpuMs: number;
  /** Per letter, from starting xdotool for it to the frame after the one showing it, ms. */
  behind: number[];
  /** Keys missing, added or out of place in the text. */
  wrong: number;
}

async function waitIdle(pid: number, maxMs = 20_000): Promise<void> {
  const until = Date.now() + maxMs;
  let before = treeCpuMs(pid);
  while (Date.now() < until) {
    await sleep(500);
    const now = treeCpuMs(pid);
    if (now - before <= 30) return;
    before = now;
  }
}

/** Lines that differ between what was sent and what the program shows, counted in characters. */
function wrongCharacters(sent: string, shown: string): number {
  const a = sent.split('\n').map((line) => line.trimEnd());
  const b = shown.split('\n').map((line) => line.trimEnd());
  let wrong = 0;
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const x = a[i] ?? '';
    const y = b[i] ?? '';
    if (x === y) continue;
    let same = 0;
    while (same < x.length && same < y.length && x[same] === y[same]) same++;
    wrong += Math.max(x.length, y.length) - same;
  }
  return wrong;
}

async function type(program: Program, text: string, spacingMs: number, base: string, awaitPaint = true): Promise<Measured> {
  await run('xdotool', ['windowfocus', '--sync', program.window]);
  await program.session.executeSync('const b = window.typingBench; b.keys = []; b.letters = []; b.drawn = 0; b.lettersPainted = 0;');
  await waitIdle(program.pid);
  const keys = [...text];
  const letters = keys.filter(isLetter).length;
  const cpuBefore = treeCpuMs(program.pid);
  const started = Date.now();
  await run('xdotool', ['key', '--delay', String(Math.round(spacingMs)), ...keys.map(keysym)]);
  // idle: under a twentieth of a core over half a second, with every letter on the paper
  const samples: [number, number][] = [[Date.now(), treeCpuMs(program.pid)]];
  let idleAt = 0;
  let cpuAtIdle = 0;
  for (const until = Date.now() + 120_000; Date.now() < until; ) {
    await sleep(50);
    const now: [number, number] = [Date.now(), treeCpuMs(program.pid)];
    samples.push(now);
    const back = samples.find((sample) => sample[0] >= now[0] - 500)!;
    if (now[0] - back[0] < 400 || now[1] - back[1] > 25) continue;
    if (awaitPaint && (await program.session.executeSync<number>('return window.typingBench.letters.length')) < letters) continue;
    idleAt = back[0];
    cpuAtIdle = back[1];
    break;
  }
  const page = await program.session.executeSync<{ keys: [number, number][]; letters: number[] }>('return window.typingBench');
  // with every frame held back the text is only read after the held frames have run
  if (!awaitPaint) await program.session.executeSync('window.benchRestore?.()');
  const shown = await program.text();
  // When each key was sent, on the page's clock: its time stamp's distance from the first
  // key's, from where the soonest-taken key puts the first key's sending.
  const sent = page.keys.map(([, stamp]) => stamp - (page.keys[0]?.[1] ?? 0));
  const firstSent = Math.min(...page.keys.map(([taken], i) => taken - sent[i]!));
  const letterSent = sent.filter((_, i) => isLetter(keys[i] ?? ''));
  return {
    keys: keys.length,
    seen: page.keys.length,
    lastPainted: (page.letters.at(-1) ?? Number.NaN) - started,
    idle: idleAt ? idleAt - started : Number.NaN,
    cpuMs: (idleAt ? cpuAtIdle : treeCpuMs(program.pid)) - cpuBefore,
    behind: page.letters.map((at, i) => at - (firstSent + (letterSent[i] ?? 0))),
    wrong: wrongCharacters(base ? `${base}\n${text}` : text, shown),
  };
}

// ---- the two programs ----

async function openFloor(): Promise<Program> {
  const driver = await startDriver();
  const session = await newSession(driver, { binary: MINIBROWSER, args: ['--automation'] });
  const pid = await processNamed(driver.process.pid!, 'MiniBrowser');
  await session.executeSync(`document.documentElement.innerHTML = '<head><title>floor</title></head><body style="margin:0"><textarea spellcheck="false" style="box-sizing:border-box;width:100vw;height:100vh;font:15px monospace"></textarea></body>';`);
  await session.executeSync(INSTRUMENT + FLOOR_SHOWN);
  const field = (value: string) => session.executeSync(`const f = document.querySelector('textarea'); f.value = ${JSON.stringify(value)}; f.focus(); f.setSelectionRange(f.value.length, f.value.length);`);
  return {
    name: 'textarea',
    driver,
    session,
    pid,
    window: await windowOf(pid),
    text: () => session.executeSync<string>("return document.querySelector('textarea').value"),
    fresh: async () => void (await field('')),
    full: async () => void (await field(`${Array.from({ length: FULL_ROWS }, () => FILL_LINE).join('\n')}\n`)),
  };
}

async function openApp(temp: string): Promise<Program> {
  const driver = await startDriver({
    env: { FOLIOLOOM_CI: '1', FOLIOLOOM_CI_WORKSPACE: path.join(temp, 'workspace'), XDG_DATA_HOME: path.join(temp, 'data') },
  });
  const session = await newSession(driver, { binary: BINARY });
  await session.waitForDocument(60_000);
  const pid = await processNamed(driver.process.pid!, 'folioloom');
  await createBook(session, 'Typing');
  await toTypewriter(session);
  await session.executeSync(INSTRUMENT + APP_SHOWN);
  const eject = async (): Promise<void> => {
    await session.executeSync("document.querySelector('[data-act=\"eject\"]').click();");
    await sleep(1500);
  };
  return {
    name: 'folioloom',
    driver,
    session,
    pid,
    window: await windowOf(pid),
    text: async () => (await machineText(session)).replace(/^\n+/, ''),
    fresh: eject,
    full: async () => {
      await eject();
      // Filled through the machine's own key handling, a few hundred keys per task: the
      // new sheet starts at its top line, so the page ends at row FULL_ROWS.
      await session.executeAsync(
        `const [line, rows, done] = arguments;
         const press = (key) => window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
         const keys = [];
         for (let row = 0; row < rows; row++) keys.push(...line, 'Enter');
         let at = 0;
         const next = () => {
           for (const end = Math.min(keys.length, at + 200); at < end; at++) press(keys[at]);
           if (at < keys.length) setTimeout(next, 0);
           else setTimeout(done, 1000);
         };
         next();`,
        FILL_LINE,
        FULL_ROWS,
      );
    },
  };
}

// ---- what each part of folioloom's work costs ----

// Each switch replaces a platform call with a stand-in and keeps what it replaced, so that
// the next switch first puts it back.
const patch = (pairs: string): string => `
  window.benchRestore?.();
  const saved = [];
  const after = [];
  const replace = (owner, name, value) => { if (!owner) return; saved.push([owner, name, owner[name]]); owner[name] = value; };
  ${pairs}
  window.benchRestore = () => { for (const [owner, name, value] of saved.reverse()) owner[name] = value; for (const run of after) run(); window.benchRestore = null; };`;
const SWITCHED_OFF: [string, string][] = [
  ['nothing', patch('')],
  [
    'the sounds',
    patch(`const node = () => ({ connect() {}, gain: { value: 1, setValueAtTime() {}, exponentialRampToValueAtTime() {} }, playbackRate: { value: 1 }, frequency: { value: 1 }, Q: { value: 1 }, start() {}, buffer: null });
      for (const C of [window.BaseAudioContext, window.AudioContext]) if (C) for (const name of ['createBufferSource', 'createGain', 'createBiquadFilter']) replace(C.prototype, name, node);`),
  ],
  ['the ink', patch(`replace(CanvasRenderingContext2D.prototype, 'fillText', function () {});`)],
  ['the glyph boxes', patch(`const strip = SVGSVGElement.prototype; replace(strip, 'append', function (...nodes) { window.typingBenchShown(nodes.length, 1); });`)],
  ['the paper motion', patch(`replace(Element.prototype, 'animate', function () { return { finished: Promise.resolve(), cancel() {}, effect: null }; });`)],
  [
    'the keystroke log',
    patch(`const host = window.folioloomHost; const real = host.invoke; replace(host, 'invoke', (c, a) => ((c === 'ws_append' || c === 'ws_write') && String(a?.rel).endsWith('keystrokes.jsonl') ? Promise.resolve(null) : real.call(host, c, a)));`),
  ],
  ['the saves', patch(`const host = window.folioloomHost; const real = host.invoke; replace(host, 'invoke', (c, a) => (c === 'ws_write' ? Promise.resolve(null) : real.call(host, c, a)));`)],
  // no frame at all: what taking the keys costs alone (the frames held back are run afterwards)
  ['every frame', patch(`const held = []; replace(window, 'requestAnimationFrame', (callback) => { held.push(callback); return 0; }); after.push(() => { for (const c of held) requestAnimationFrame(c); });`)],
];

// ---- figures ----

const median = (values: number[]): number => {
  const sorted = values.filter(Number.isFinite).sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)]! : Number.NaN;
};
const quantile = (values: number[], q: number): number => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? Number.NaN;
};
const s = (ms: number): string => `${(ms / 1000).toFixed(2)} s`;
const f1 = (n: number): string => n.toFixed(1);

function loadAverage(): string {
  return readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
}

function busyCore(): ChildProcess {
  return spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' });
}

type Phase = 'burst' | 'paced, empty' | 'paced, full' | 'paced, one core busy';
const PHASES: Phase[] = ['burst', 'paced, empty', 'paced, full', 'paced, one core busy'];

if (!process.env.DISPLAY) {
  console.error("typing-burst needs a display: run it under xvfb-run -a -s '-screen 0 1600x1000x24'");
  process.exit(1);
}

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-typing-burst-'));
const programs: Program[] = [];
try {
  programs.push(await openFloor(), await openApp(temp));
  const [floor, app] = programs as [Program, Program];
  console.log(`${path.relative(process.cwd(), BINARY)} beside a textarea in MiniBrowser; ${ROUNDS} rounds; load average at start ${loadAverage()}`);
  const results = new Map<string, Measured[]>();
  const note = (key: string, m: Measured): void => {
    results.set(key, [...(results.get(key) ?? []), m]);
  };
  const memory: { floor: number[]; app: number[] } = { floor: [], app: [] };

  if (EXPLAIN) {
    for (let round = 0; round < ROUNDS; round++) {
      await floor.fresh();
      note('textarea', await type(floor, typedText(BURST_KEYS), BURST_SPACING_MS, ''));
      await floor.fresh();
      note('textarea/paced', await type(floor, typedText(PACED_KEYS), PACED_SPACING_MS, ''));
      for (const [part, script] of SWITCHED_OFF) {
        console.error(`round ${round + 1}: ${part} off`);
        await app.session.executeSync(script);
        await app.fresh();
        note(part, await type(app, typedText(BURST_KEYS), BURST_SPACING_MS, '', part !== 'every frame'));
        if (part === 'every frame') continue;
        await app.fresh();
        note(`${part}/paced`, await type(app, typedText(PACED_KEYS), PACED_SPACING_MS, ''));
      }
      await app.session.executeSync('window.benchRestore?.()');
    }
    console.log(`\n${BURST_KEYS} keys ${BURST_SPACING_MS} ms apart; folioloom with one part of its work switched off (medians of ${ROUNDS}; load average now ${loadAverage()})`);
    for (const [part, list] of [...results].filter(([key]) => !key.endsWith('/paced'))) {
      console.log(
        `${(part === 'textarea' ? 'textarea (floor)' : `folioloom, ${part} off`).padEnd(36)} idle again ${s(median(list.map((m) => m.idle)))}, CPU ${s(median(list.map((m) => m.cpuMs)))} (${f1(median(list.map((m) => m.cpuMs / m.keys)))} ms per key)`,
      );
    }
    console.log(`${PACED_KEYS} keys at 15 per second on an empty sheet, the same parts switched off:`);
    for (const [part, list] of [...results].filter(([key]) => key.endsWith('/paced'))) {
      const name = part.slice(0, -'/paced'.length);
      const behind = list.flatMap((m) => m.behind);
      console.log(
        `${(name === 'textarea' ? 'textarea (floor)' : `folioloom, ${name} off`).padEnd(36)} CPU ${f1(median(list.map((m) => m.cpuMs / m.keys)))} ms per key; behind the key: median ${f1(quantile(behind, 0.5))} ms, p95 ${f1(quantile(behind, 0.95))} ms`,
      );
    }
  } else {
    for (let round = 0; round < ROUNDS; round++) {
      for (const phase of PHASES) {
        const load = phase === 'paced, one core busy' ? busyCore() : null;
        try {
          for (const program of programs) {
            const full = phase === 'paced, full';
            if (full) await program.full();
            else await program.fresh();
            const base = full ? Array.from({ length: FULL_ROWS }, () => FILL_LINE).join('\n') : '';
            const burst = phase === 'burst';
            const m = await type(program, typedText(burst ? BURST_KEYS : PACED_KEYS), burst ? BURST_SPACING_MS : PACED_SPACING_MS, base);
            note(`${program.name}/${phase}`, m);
            if (full) memory[program === app ? 'app' : 'floor'].push(memoryOf(program.pid).pssMiB);
          }
        } finally {
          load?.kill();
        }
      }
      console.log(`round ${round + 1} done, load average ${loadAverage()}`);
    }

    const pair = (phase: Phase) => [results.get(`textarea/${phase}`)!, results.get(`folioloom/${phase}`)!] as const;
    const ratio = (phase: Phase, figure: (m: Measured) => number): number => {
      const [f, a] = pair(phase);
      return median(a.map((m, i) => figure(m) / figure(f[i]!)));
    };
    const lost = (list: readonly Measured[]): string => {
      const wrong = list.reduce((sum, m) => sum + m.wrong + Math.abs(m.keys - m.seen), 0);
      return wrong === 0 ? 'none lost or out of order' : `${wrong} characters lost or out of order`;
    };
    console.log(`\nmedians of ${ROUNDS} rounds (ratio: folioloom / textarea, round by round); load average now ${loadAverage()}`);
    if (results.has('textarea/burst')) console.log(`${BURST_KEYS} keys sent ${BURST_SPACING_MS} ms apart:`);
    for (const [name, list] of results.has('textarea/burst') ? ([['textarea', pair('burst')[0]], ['folioloom', pair('burst')[1]]] as const) : []) {
      console.log(
        `  ${name.padEnd(10)} last key on the paper ${s(median(list.map((m) => m.lastPainted)))}, idle again ${s(median(list.map((m) => m.idle)))}, ` +
          `CPU ${s(median(list.map((m) => m.cpuMs)))} (${f1(median(list.map((m) => m.cpuMs / m.keys)))} ms per key); ${lost(list)}`,
      );
    }
    if (results.has('textarea/burst')) console.log(`  ratio      idle again ${ratio('burst', (m) => m.idle).toFixed(2)}, CPU per key ${ratio('burst', (m) => m.cpuMs).toFixed(2)}`);
    for (const phase of ['paced, empty', 'paced, full', 'paced, one core busy'] as const) {
      if (!results.has(`textarea/${phase}`)) continue;
      console.log(`${PACED_KEYS} keys at 15 per second, ${phase.slice('paced, '.length)}${phase === 'paced, full' ? ` (sheet filled to row ${FULL_ROWS})` : ''}:`);
      const [f, a] = pair(phase);
      for (const [name, list] of [['textarea', f], ['folioloom', a]] as const) {
        const behind = list.flatMap((m) => m.behind);
        console.log(
          `  ${name.padEnd(10)} CPU ${f1(median(list.map((m) => m.cpuMs / m.keys)))} ms per key; behind the key: median ${f1(quantile(behind, 0.5))} ms, ` +
            `p95 ${f1(quantile(behind, 0.95))} ms, max ${f1(Math.max(...behind))} ms; ${lost(list)}`,
        );
      }
      console.log(`  ratio      CPU per key ${ratio(phase, (m) => m.cpuMs).toFixed(2)}`);
    }
    console.log(`memory with the full page: folioloom PSS ${f1(median(memory.app))} MiB, MiniBrowser with the textarea ${f1(median(memory.floor))} MiB (all processes of each)`);
  }
} finally {
  for (const program of programs) {
    await program.session.delete().catch(() => {});
    await program.driver.stop();
  }
  await removeTempFolder(temp);
}
