// Typing on the machine in headless Chromium, through real key events:
// 1. 3,000 characters: the time from each key event to its glyph being in the document
//    with layout done (median and 99th percentile);
// 2. 20 keys per second for 30 seconds: the longest task on the page's main thread,
//    read from a Chromium trace, and the key-to-glyph time at that pace;
// 3. the floor of this browser on this machine: the same measure on an empty page whose
//    only work per key is to append a span and lay it out, typed back to back and paced;
// 4. with --autosave: 20 keys per second on a book of 1,000 typed sheets, whose automatic
//    save (the sheet in the machine, the book's records, its statistics over every sheet
//    and the Markdown mirror) runs every 5 s meanwhile: the same figures, and how many
//    saves ran.
// The typewriter is reached as a writer reaches it, from "Continue typing" on a remembered
// workspace; an older build that opens on the typewriter by itself is taken as it opens,
// so FOLIOLOOM_REPO=<other checkout> measures that checkout's build the same way.
// Run: node scripts/build-ui.mjs && node scripts/bench/run.mjs scripts/bench/machine-typing.ts [paced seconds] [burst characters] [--autosave]
import type { Page } from 'playwright-core';
import { launchChromium } from '../../tests/support/browser';
import { openTypewriter } from '../../tests/browser/app-support';

const TEXT =
  'It was a bright cold day in April, and the clocks were striking thirteen. Winston Smith, his chin ' +
  'nuzzled into his breast in an effort to escape the vile wind, slipped quickly through the glass doors ';
const LINE = 62;
const numbers = process.argv.slice(2).filter((arg) => !arg.startsWith('--'));
const PACED_SECONDS = Number(numbers[0] ?? 30);
const BURST_KEYS = Number(numbers[1] ?? 3000);
const AUTOSAVE = process.argv.includes('--autosave');
const AUTOSAVE_SHEETS = 1000;

function summarise(name: string, times: number[]): void {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  console.log(`${name.padEnd(40)} median ${at(0.5).toFixed(3)} ms   p99 ${at(0.99).toFixed(3)} ms   max ${sorted.at(-1)!.toFixed(3)} ms   (${sorted.length} keys)`);
}

/** Keys to press: the text broken into lines with a carriage return, as a typist would. */
function keys(count: number): string[] {
  const out: string[] = [];
  let column = 0;
  for (let i = 0; out.length < count; i++) {
    const char = TEXT[i % TEXT.length]!;
    if (column >= LINE && char === ' ') {
      out.push('Enter');
      column = 0;
      continue;
    }
    out.push(char === ' ' ? 'Space' : char);
    column++;
  }
  return out;
}

/** Key event to laid-out span on a page that does nothing else: what any page pays here. */
async function measureFloor(browser: Awaited<ReturnType<typeof launchChromium>>, keyCount: number): Promise<void> {
  const page = await (await browser.newContext({ viewport: { width: 1440, height: 900 } })).newPage();
  await page.setContent('<!doctype html><div id="line"></div>');
  await page.evaluate(() => {
    const latencies: number[] = [];
    window.addEventListener('keydown', (event) => {
      const span = document.createElement('span');
      span.textContent = event.key;
      document.getElementById('line')!.append(span);
      span.getBoundingClientRect();
      latencies.push(performance.now() - event.timeStamp);
    });
    Object.assign(window, { floorLatencies: latencies });
  });
  for (const [name, pause] of [['empty page: key event to span laid out', 0], ['empty page, 20 keys per second', 50]] as const) {
    for (let i = 0; i < keyCount; i++) {
      await page.keyboard.press(TEXT[i % TEXT.length] === ' ' ? 'Space' : TEXT[i % TEXT.length]!);
      if (pause) await new Promise((r) => setTimeout(r, pause));
    }
    summarise(name, await page.evaluate(() => (window as any).floorLatencies.splice(0)));
  }
  await page.close();
}

/** Reports each key's time from its event to its glyph laid out, from inside the page. */
async function instrument(page: Page): Promise<void> {
  // Registered after the machine's own key handler, so it runs once the glyph is added.
  // The new glyph is reported by a mutation observer, whose callback runs at the microtask
  // checkpoint right after the machine's listener returns: counting glyphs through a live
  // collection instead would walk the whole sheet inside the measured time. Both clocks are
  // the page's own: a key event's timeStamp shares performance.now()'s time origin.
  await page.evaluate(() => {
    const glyphs = document.querySelector('.paper-glyphs')!;
    const latencies: number[] = [];
    const handling: number[] = [];
    const layouts: number[] = [];
    let added: Element | null = null;
    let handlerStart = 0;
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) {
          if (!(node instanceof Element)) continue;
          // A strike on a new row arrives inside the row's new strip.
          const glyph = node.classList.contains('glyph') ? node : node.querySelector('.glyph:last-child');
          if (glyph) added = glyph;
        }
      }
    }).observe(glyphs, { childList: true, subtree: true });
    window.addEventListener('keydown', () => {
      handlerStart = performance.now();
      added = null;
    }, true);
    window.addEventListener('keydown', (event) => {
      const glyph = added;
      added = null;
      if (glyph === null || !glyph.isConnected) return;
      const handled = performance.now();
      glyph.getBoundingClientRect();
      const done = performance.now();
      layouts.push(done - handled);
      latencies.push(done - event.timeStamp);
      handling.push(done - handlerStart);
    });
    Object.assign(window, { benchLatencies: latencies, benchHandling: handling, benchLayouts: layouts });
  });

}

/** Keys at 20 per second under a trace: latencies and the main thread's longest tasks. */
async function pacedRun(browser: Awaited<ReturnType<typeof launchChromium>>, page: Page, seconds: number, label: string): Promise<void> {
  const paced = keys(seconds * 20);
  // Only the task events: the timeline categories cost the page enough to show in the latencies.
  const categories = process.env.BENCH_DETAIL ? ['toplevel', 'v8', 'devtools.timeline', 'disabled-by-default-devtools.timeline'] : ['toplevel'];
  await browser.startTracing(page, { categories });
  const started = Date.now();
  for (let i = 0; i < paced.length; i++) {
    await page.keyboard.press(paced[i]!);
    const due = started + (i + 1) * 50;
    const wait = due - Date.now();
    if (wait > 0) await new Promise((r) => setTimeout(r, wait));
  }
  const trace = JSON.parse((await browser.stopTracing()).toString('utf8')) as { traceEvents: { name: string; ph: string; ts?: number; dur?: number; tdur?: number; pid: number; tid: number; args?: { name?: string } }[] };
  const pacedTimes: number[] = await page.evaluate(() => (window as any).benchLatencies.splice(0));
  const mainThreads = new Set(trace.traceEvents.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`));
  // The scheduler's own task event: present with the task category alone, and one per task.
  const mainTasks = trace.traceEvents.filter((e) => e.name === 'ThreadControllerImpl::RunTask' && e.ph === 'X' && mainThreads.has(`${e.pid}:${e.tid}`));
  const tasks = mainTasks.map((e) => (e.dur ?? 0) / 1000).sort((a, b) => b - a);
  // Wall time counts the moments the thread waited for a core on a busy machine; thread time
  // is the work the page itself asked for.
  const taskWork = mainTasks.map((e) => (e.tdur ?? 0) / 1000).sort((a, b) => b - a);
  if (process.env.BENCH_DETAIL) {
    // What the longest tasks spent their time on: the events inside them that took a millisecond or more.
    const firstTask = Math.min(...mainTasks.map((e) => e.ts ?? 0));
    for (const task of [...mainTasks].sort((a, b) => (b.tdur ?? 0) - (a.tdur ?? 0)).slice(0, 6)) {
      const inside = trace.traceEvents.filter(
        (e) => e.ph === 'X' && e.pid === task.pid && e.tid === task.tid && e !== task && e.ts! >= task.ts! && e.ts! < task.ts! + (task.dur ?? 0) && (e.dur ?? 0) >= 1000,
      );
      console.log(`task ${((task.tdur ?? 0) / 1000).toFixed(1)} ms at ${(((task.ts ?? 0) - firstTask) / 1e6).toFixed(1)} s: ${inside.map((e) => `${e.name} ${((e.dur ?? 0) / 1000).toFixed(1)}`).join(', ')}`);
    }
  }
  console.log(`${label}: ${paced.length} keys at 20 per second over ${((Date.now() - started) / 1000).toFixed(1)} s`);
  summarise('key event to glyph laid out (paced)', pacedTimes);
  summarise('  of which handling and layout', await page.evaluate(() => (window as any).benchHandling.splice(0)));
  summarise('  of which style and layout', await page.evaluate(() => (window as any).benchLayouts.splice(0)));
  console.log(`main-thread tasks: ${tasks.length}; longest ${tasks[0]?.toFixed(3)} ms; next ${tasks.slice(1, 5).map((t) => t.toFixed(2)).join(', ')} ms; over 16 ms: ${tasks.filter((t) => t > 16).length}`);
  const work = taskWork.reduce((sum, t) => sum + t, 0);
  console.log(`  by thread time: longest ${taskWork[0]?.toFixed(3)} ms; next ${taskWork.slice(1, 5).map((t) => t.toFixed(2)).join(', ')} ms; over 16 ms: ${taskWork.filter((t) => t > 16).length}; ${(work / paced.length).toFixed(2)} ms of main-thread work per key`);
}

const browser = await launchChromium();
try {
  const { page } = await openTypewriter(browser, { width: 1440, height: 900 });
  await instrument(page);

  const burst = keys(BURST_KEYS + BURST_KEYS / LINE);
  let struck = 0;
  for (const key of burst) {
    await page.keyboard.press(key);
    if (key !== 'Enter' && key !== 'Space') struck++;
  }
  const burstTimes: number[] = await page.evaluate(() => (window as any).benchLatencies.splice(0));
  console.log(`typed ${burst.length} keys (${struck} glyph strikes, sheets ejected at the bottom), ${await page.$$eval('.glyph', (g) => g.length)} glyphs on the sheet now`);
  summarise('key event to glyph laid out', burstTimes);
  summarise('  of which handling and layout', await page.evaluate(() => (window as any).benchHandling.splice(0)));
  summarise('  of which style and layout', await page.evaluate(() => (window as any).benchLayouts.splice(0)));

  await pacedRun(browser, page, PACED_SECONDS, 'paced typing');
  await measureFloor(browser, 300);

  if (AUTOSAVE) {
    const lines = Array.from({ length: 10 }, (_, i) => `${i} The quick brown fox jumps over the lazy dog and keeps running`);
    const seedStart = Date.now();
    const big = await openTypewriter(browser, { width: 1440, height: 900 }, { title: 'Big book', sheets: Array.from({ length: AUTOSAVE_SHEETS }, () => lines) });
    console.log(`book of ${AUTOSAVE_SHEETS} sheets laid out and opened to the typewriter in ${((Date.now() - seedStart) / 1000).toFixed(1)} s`);
    await instrument(big.page);
    // every automatic save ends by showing "Saved": count them
    await big.page.evaluate(() => {
      const label = document.querySelector('.tw-status')!;
      (window as any).benchSaves = 0;
      new MutationObserver(() => {
        if (label.textContent === 'Saved') (window as any).benchSaves++;
      }).observe(label, { childList: true, characterData: true, subtree: true });
    });
    await pacedRun(browser, big.page, PACED_SECONDS, `paced typing on a ${AUTOSAVE_SHEETS}-sheet book, saved automatically meanwhile`);
    console.log(`automatic saves during the paced typing: ${await big.page.evaluate(() => (window as any).benchSaves)}`);
  }
} finally {
  await browser.close();
}
