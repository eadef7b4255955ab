// What the Unsorted pile costs in headless Chromium with 500 typed sheets read through
// the library store from a real folder of the origin's private file system: the time
// until the grid is laid out and drawn, until the previews in view are filled, and the
// frames while the writer scrolls through the whole pile (previews of the cards that
// come into view are read meanwhile); then the page's memory.
// Options: --sheets N (default 500), --lines N (typed lines per sheet, default 30), --runs N (default 3).
import { launchChromium, openFixture } from '../../tests/support/browser';
import type { ViewsFixture } from '../../tests/browser/fixtures/book-views';

declare global {
  interface Window {
    views: ViewsFixture;
    benchBook: Awaited<ReturnType<ViewsFixture['seedBook']>>;
    benchStore: Awaited<ReturnType<ViewsFixture['freshStore']>>;
  }
}

function option(name: string, fallback: number): number {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 ? Number(process.argv[at + 1]) : fallback;
}

const SHEETS = option('sheets', 500);
const LINES = option('lines', 30);
const RUNS = option('runs', 3);
const mib = (bytes: number) => `${(bytes / 1048576).toFixed(1)} MiB`;

const browser = await launchChromium();
try {
  const { page } = await openFixture(browser, 'tests/browser/fixtures/book-views.ts', 'views', { viewport: { width: 1280, height: 860 } });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const seeding = performance.now();
  await page.evaluate(
    async ({ sheets, lines }) => {
      window.benchStore = await window.views.freshStore();
      window.benchBook = await window.views.seedBook(window.benchStore, { chapters: 0, sheetsPerChapter: 0, unsorted: sheets, lines });
    },
    { sheets: SHEETS, lines: LINES },
  );
  console.log(`${SHEETS} sheets (${LINES} typed lines each) in Unsorted, written in ${((performance.now() - seeding) / 1000).toFixed(1)} s`);
  const metric = async (name: string) => ((await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === name)?.value ?? 0);

  for (let run = 1; run <= RUNS; run++) {
    const figures = await page.evaluate(async () => {
      const frame = () => new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now())));
      const t0 = performance.now();
      window.views.renderUnsorted(window.benchBook, window.benchStore);
      const built = performance.now();
      const firstFrame = await frame();
      const desk = document.querySelector<HTMLElement>('.grid-desk')!;
      const inView = () =>
        [...document.querySelectorAll<HTMLElement>('.unsorted-preview')].filter((box) => {
          const r = box.getBoundingClientRect();
          return r.bottom > 0 && r.top < desk.clientHeight;
        });
      while (inView().some((box) => box.classList.contains('is-pending'))) await frame();
      const previewsInView = (await frame()) - t0;
      // scroll through the pile at a reading pace of one screen every ten frames
      const frames: number[] = [];
      let last = performance.now();
      const step = desk.clientHeight / 10;
      while (desk.scrollTop + desk.clientHeight < desk.scrollHeight - 1) {
        desk.scrollTop += step;
        const now = await frame();
        frames.push(now - last);
        last = now;
      }
      const pendingAtEnd = document.querySelectorAll('.unsorted-preview.is-pending').length;
      frames.sort((a, b) => a - b);
      return {
        built: built - t0,
        firstFrame: firstFrame - t0,
        previewsInView,
        frames: frames.length,
        median: frames[Math.floor(frames.length / 2)]!,
        p95: frames[Math.floor(frames.length * 0.95)]!,
        worst: frames[frames.length - 1]!,
        long: frames.filter((f) => f > 50).length,
        pendingAtEnd,
        cards: document.querySelectorAll('.unsorted-item').length,
      };
    });
    await cdp.send('HeapProfiler.collectGarbage');
    console.log(
      `run ${run}: ${figures.cards} cards laid out in ${figures.built.toFixed(0)} ms, first frame ${figures.firstFrame.toFixed(0)} ms, ` +
        `previews in view filled ${figures.previewsInView.toFixed(0)} ms; scrolling through: ${figures.frames} frames, ` +
        `median ${figures.median.toFixed(1)} ms, p95 ${figures.p95.toFixed(1)} ms, worst ${figures.worst.toFixed(1)} ms, ${figures.long} over 50 ms; ` +
        `previews not yet read at the end ${figures.pendingAtEnd}; JS heap ${mib(await metric('JSHeapUsedSize'))}, DOM nodes ${await metric('Nodes')}`,
    );
  }
} finally {
  await browser.close();
}
