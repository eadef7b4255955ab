// How long the real window stops answering while a workspace file command cannot finish.
// Each case starts the program on a workspace of its own under a virtual display and, for
// the measuring time, asks the window for a trivial script result again and again through
// WebDriver (whose requests go through the window's main loop, as key presses do), then for
// the window's size (answered by that loop without the page); it prints the longest wait
// for an answer, beside the same figure with nothing stalled (the floor). A frame at 60 Hz
// is 16.7 ms.
//
// - floor: nothing in the way;
// - lock FIFO: the workspace's lock file is a FIFO with no writer (a program opening it for
//   reading waits for a writer that never comes);
// - stalled sheet writes (builds with the automation stall): every command on a sheet record
//   waits 6 s, as on a network share gone quiet, while the writer types.
//
//   xvfb-run -a -s '-screen 0 1600x1000x24' node scripts/bench/run.mjs scripts/bench/host-stall.ts [--binary path/to/folioloom] [--seconds 12]
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createBook, toTypewriter } from '../../tests/host/app-support';
import { hostBinary, newSession, startDriver, type Session } from '../../tests/host/webdriver';

function option(name: string, fallback: string): string {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 && process.argv[at + 1] ? process.argv[at + 1]! : fallback;
}

const binary = path.resolve(option('binary', hostBinary));
const seconds = Number(option('seconds', '12'));
const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-stall-'));
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Asks `probe` again and again until the time is up; the longest wait for one answer, or null when one never came. */
async function waits(probe: () => Promise<unknown>, ms: number): Promise<{ longest: number | null; median: number; p99: number; answers: number }> {
  const end = Date.now() + ms;
  const taken: number[] = [];
  let longest: number | null = 0;
  while (Date.now() < end) {
    const asked = Date.now();
    const answered = await Promise.race([probe().then(() => true, () => true), sleep(end - asked + 1000).then(() => false)]);
    if (!answered) {
      longest = null;
      break;
    }
    taken.push(Date.now() - asked);
    longest = Math.max(longest, taken[taken.length - 1]!);
    await sleep(5);
  }
  taken.sort((a, b) => a - b);
  const at = (q: number) => taken[Math.min(taken.length - 1, Math.floor(q * taken.length))] ?? 0;
  return { longest, median: at(0.5), p99: at(0.99), answers: taken.length };
}

/**
 * The same from inside the page: it asks the host for app_info (answered on the window's
 * main loop) again and again and times each answer itself, without WebDriver in between.
 */
async function bridgeWaits(session: Session, ms: number): Promise<string> {
  const script = `const done = arguments[arguments.length - 1];
    const end = performance.now() + ${ms};
    let longest = 0, count = 0, pending = false;
    (async () => {
      while (performance.now() < end) {
        const asked = performance.now();
        await window.folioloomHost.invoke('app_info');
        longest = Math.max(longest, performance.now() - asked);
        count++;
        await new Promise((resolve) => setTimeout(resolve, 2));
      }
      done({ longest, count });
    })();`;
  const answer = await Promise.race([session.executeAsync<{ longest: number; count: number }>(script), sleep(ms + 5000).then(() => null)]);
  return answer ? `longest bridge answer ${answer.longest.toFixed(1)} ms (${answer.count} answers)` : `no bridge answer within ${ms / 1000} s`;
}

interface Case {
  name: string;
  prepare(workspace: string, stallFile: string): void;
  /** What the writer does once the window shows, before the measuring starts. */
  during?(session: Session, stallFile: string): Promise<void>;
}

const cases: Case[] = [
  { name: 'floor (nothing in the way)', prepare: () => undefined },
  { name: 'lock file is a FIFO without a writer', prepare: (workspace) => execFileSync('mkfifo', [path.join(workspace, '.folioloom-lock.json')]) },
  {
    name: 'every sheet command stalls 6 s while typing',
    prepare: () => undefined,
    during: async (session, stallFile) => {
      await createBook(session, 'Stalled');
      await toTypewriter(session);
      writeFileSync(stallFile, '.clattern/sheets/:6000');
      // typing marks the book dirty; its save meets the stalled disk a second later
      await session.typeText('Stalled', 5);
    },
  },
];

console.log(`folioloom: ${binary}\nmeasuring ${seconds} s per case; one frame at 60 Hz = 16.7 ms\n`);
for (const test of cases) {
  const root = path.join(temp, test.name.replace(/\W+/g, '-'));
  const workspace = path.join(root, 'workspace');
  mkdirSync(workspace, { recursive: true });
  const stallFile = path.join(root, 'stall');
  writeFileSync(stallFile, '');
  test.prepare(workspace, stallFile);
  const driver = await startDriver({
    env: { FOLIOLOOM_CI: '1', XDG_DATA_HOME: path.join(root, 'data'), FOLIOLOOM_CI_WORKSPACE: workspace, FOLIOLOOM_CI_STALL: stallFile },
  });
  try {
    const session = await newSession(driver, { binary });
    await session.waitForDocument();
    // the library loads and draws in the first seconds: that is start-up, not a stall
    await sleep(5000);
    await test.during?.(session, stallFile);
    const { longest, median, p99, answers } = await waits(() => session.executeSync('return 1'), seconds * 1000);
    const worst = longest === null ? `no answer within ${seconds} s` : `longest wait ${longest} ms`;
    console.log(`${test.name}: WebDriver: ${worst}, median ${median} ms, 99th percentile ${p99} ms (${answers} answers)`);
    if (longest !== null) {
      // the window's size is answered by the window's own main loop, without the page: the
      // stall's cost to that loop alone, apart from what the page is busy with
      const own = await waits(() => session.windowRect(), seconds * 1000);
      const ownWorst = own.longest === null ? `no answer within ${seconds} s` : `longest wait ${own.longest} ms`;
      console.log(`${' '.repeat(test.name.length)}  window's own loop: ${ownWorst}, median ${own.median} ms, 99th percentile ${own.p99} ms (${own.answers} answers)`);
      // again while the stall lasts: the automatic save retries every 5 s and meets it each time
      console.log(`${' '.repeat(test.name.length)}  page: ${await bridgeWaits(session, seconds * 1000)}`);
    }
    await Promise.race([session.delete().catch(() => undefined), sleep(3000)]);
  } finally {
    await driver.stop();
    writeFileSync(stallFile, '');
  }
}
rmSync(temp, { recursive: true, force: true });
process.exit(0);
