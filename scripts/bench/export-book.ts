// Exporting a book of typed sheets (300 by default, about 73,000 words; 1,000 sheets is
// about 245,000 words), in headless Chromium and in the real window (WebKitGTK):
// 1. first use of each writer module: the time to fetch and evaluate it with its libraries;
// 2. the parts of a book export apart: judging the words at line ends (word lists and
//    the book's own usage), building the document, and each writer alone;
// 3. each format (PDF, DOCX, EPUB, TXT, Markdown, and the standard manuscript in PDF and
//    DOCX): the whole export entry point (sheets read, word lists, document built, bytes
//    written, handed to the save step), the first run in the session and the median of the
//    warm runs, with the file size and the peak memory of the page's web process (resident
//    set, sampled from /proc every 10 ms) while it runs, beside its memory before (the floor:
//    the program's page holding the typed book).
// Goals for 1,000 sheets in the real window: PDF under 3 s and 600 MiB, DOCX under 2 s, EPUB under 1 s.
// Run: node scripts/build-ui.mjs && node scripts/bench/run.mjs scripts/bench/export-book.ts [sheets] [warm runs] [--window] [--chromium]
// (both by default; the window wants a display: xvfb-run -a -s '-screen 0 1600x1000x24' ...)
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { build } from 'esbuild';
import { launchChromium, openFixture } from '../../tests/support/browser';
import { newSession, repoRoot, startDriver, type Driver, type Session } from '../../tests/host/webdriver';
import type { ExportBenchApi } from './fixtures/export-bench-page';
import { processTree, residentMiB, withPeakMemory } from './host-process';

const args = process.argv.slice(2);
const numbers = args.filter((arg) => !arg.startsWith('--'));
const SHEETS = Number(numbers[0] ?? 300);
const WARM_RUNS = Number(numbers[1] ?? 3);
const ONLY_WINDOW = args.includes('--window') && !args.includes('--chromium');
const ONLY_CHROMIUM = args.includes('--chromium') && !args.includes('--window');
const RUNS: Array<{ label: string; format: 'pdf' | 'docx' | 'epub' | 'txt' | 'md'; manuscript?: 'letter' }> = [
  { label: 'pdf', format: 'pdf' },
  { label: 'docx', format: 'docx' },
  { label: 'epub', format: 'epub' },
  { label: 'txt', format: 'txt' },
  { label: 'md', format: 'md' },
  { label: 'ms-pdf', format: 'pdf', manuscript: 'letter' },
  { label: 'ms-docx', format: 'docx', manuscript: 'letter' },
];
const PAGE_MODULE = 'scripts/bench/fixtures/export-bench-page.ts';

/** Runs one call of the page's benchmark handle and hands back its result. */
type InPage = <K extends keyof ExportBenchApi>(name: K, ...callArgs: Parameters<ExportBenchApi[K]>) => Promise<Awaited<ReturnType<ExportBenchApi[K]>>>;

interface Target {
  label: string;
  call: InPage;
  /** The processes whose memory the page's work shows in. */
  pids(): number[];
  collectGarbage(): Promise<void>;
  close(): Promise<void>;
}

function processName(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8');
  } catch {
    return '';
  }
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

async function chromiumTarget(): Promise<Target> {
  const browser = await launchChromium();
  const { page } = await openFixture(browser, PAGE_MODULE, 'exportBench');
  const session = await page.context().newCDPSession(page);
  await session.send('HeapProfiler.enable');
  const call: InPage = (name, ...callArgs) =>
    page.evaluate(([n, a]) => (window as unknown as { exportBench: Record<string, (...x: unknown[]) => unknown> }).exportBench[n]!(...a), [name, callArgs] as const) as never;
  return {
    label: 'headless Chromium',
    call,
    pids: () => processTree(process.pid).filter((pid) => processName(pid).includes('--type=renderer')),
    collectGarbage: async () => void (await session.send('HeapProfiler.collectGarbage')),
    close: () => browser.close(),
  };
}

async function windowTarget(): Promise<Target> {
  if (!process.env.DISPLAY) throw new Error('the window wants a display: run under xvfb-run -a');
  const bundled = await build({ entryPoints: [path.join(repoRoot, PAGE_MODULE)], bundle: true, format: 'iife', target: 'es2022', write: false, logLevel: 'silent' });
  const driver: Driver = await startDriver({ env: { FOLIOLOOM_CI: '1' } });
  const session: Session = await newSession(driver);
  await session.waitForDocument();
  // a first PDF of a long book may take longer than the driver's default half minute
  await fetch(`${driver.baseUrl}/session/${session.id}/timeouts`, { method: 'POST', body: JSON.stringify({ script: 600_000 }) });
  await session.executeSync(bundled.outputFiles[0]!.text);
  const call: InPage = (name, ...callArgs) =>
    session.executeAsync(
      `const [name, args, done] = arguments;
       Promise.resolve(window.exportBench[name](...args)).then(done, (e) => done({ failed: String(e && e.message) + ' ' + String(e && e.stack) }));`,
      name,
      callArgs,
    ).then((result) => {
      if (result && typeof result === 'object' && 'failed' in result) throw new Error(String((result as { failed: string }).failed));
      return result as never;
    });
  return {
    label: 'the real window (WebKitGTK)',
    call,
    pids: () => processTree(driver.process.pid!).filter((pid) => processName(pid).includes('WebKitWebProcess')),
    collectGarbage: async () => undefined,
    close: async () => {
      await session.delete().catch(() => undefined);
      await driver.stop();
    },
  };
}

async function measure(target: Target): Promise<void> {
  console.log(`\n== ${target.label}`);
  const book = await target.call('typeBook', SHEETS);
  console.log(`book: ${SHEETS} sheets, ${book.words.toLocaleString('en')} words (typed with the engine in ${book.typedMs.toFixed(0)} ms)`);
  const loads = await target.call('loadWriters');
  for (const [name, ms] of Object.entries(loads)) console.log(`first use of ${`${name}.js`.padEnd(16)} ${ms.toFixed(0).padStart(6)} ms (module and its libraries)`);
  // the floor: the web process holding the program's page and the typed book, before any export
  await target.collectGarbage();
  const rss = () => target.pids().reduce((sum, pid) => sum + residentMiB(pid), 0);
  console.log(`web process before any export: ${rss().toFixed(0)} MiB`);
  console.log(`\n${'format'.padEnd(9)}${'first run'.padStart(12)}${`warm median of ${WARM_RUNS}`.padStart(22)}${'file'.padStart(12)}${'RSS before'.padStart(13)}${'peak web process RSS'.padStart(23)}`);
  for (const { label, format, manuscript } of RUNS) {
    const times: number[] = [];
    let size = 0;
    let peak = 0;
    await target.collectGarbage();
    const before = rss();
    for (let run = 0; run <= WARM_RUNS; run++) {
      await target.collectGarbage();
      const measured = await withPeakMemory(target.pids(), () => (manuscript ? target.call('exportOnce', format, manuscript) : target.call('exportOnce', format)));
      times.push(measured.result.ms);
      size = measured.result.size;
      peak = Math.max(peak, measured.peakMiB);
    }
    console.log(
      `${label.padEnd(9)}${`${times[0]!.toFixed(0)} ms`.padStart(12)}${`${median(times.slice(1)).toFixed(0)} ms`.padStart(22)}` +
        `${`${(size / 1024).toFixed(0)} KiB`.padStart(12)}${`${before.toFixed(0)} MiB`.padStart(13)}${`${peak.toFixed(0)} MiB`.padStart(23)}`,
    );
  }
  const parts = await target.call('parts');
  console.log(`\njudging the line ends (word lists, the book's usage) ${parts.judgeMs.toFixed(0)} ms, building the document ${parts.buildMs.toFixed(0)} ms`);
  console.log(`writers alone: ${Object.entries(parts.render).map(([f, ms]) => `${f} ${ms.toFixed(0)} ms`).join(', ')}`);
}

const targets: Array<() => Promise<Target>> = [];
if (!ONLY_WINDOW) targets.push(chromiumTarget);
if (!ONLY_CHROMIUM) targets.push(windowTarget);
for (const open of targets) {
  const target = await open();
  try {
    await measure(target);
  } finally {
    await target.close();
  }
}
