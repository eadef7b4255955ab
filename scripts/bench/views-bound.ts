// What opening the bound view of a long book costs in headless Chromium: a book of
// 1,000 typed sheets in 40 chapters, read through the library store from a real folder
// of the origin's private file system. Prints the time until the first page shows its
// text, until the whole volume is laid out (every page in place, most still waiting for
// their text), until every page holds its text, and the page's memory afterwards.
// Options: --sheets N (default 1000), --lines N (typed lines per sheet, default 30), --runs N (default 3).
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

const SHEETS = option('sheets', 1000);
const LINES = option('lines', 30);
const RUNS = option('runs', 3);
const CHAPTERS = 40;

const mib = (bytes: number) => `${(bytes / 1048576).toFixed(1)} MiB`;
const signed = (value: number, text: string) => `${value < 0 ? '' : '+'}${text}`;

const browser = await launchChromium();
try {
  const { page } = await openFixture(browser, 'tests/browser/fixtures/book-views.ts', 'views', { viewport: { width: 1280, height: 860 } });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const seeding = performance.now();
  await page.evaluate(
    async ({ sheets, lines, chapters }) => {
      window.benchStore = await window.views.freshStore();
      window.benchBook = await window.views.seedBook(window.benchStore, {
        chapters,
        sheetsPerChapter: Math.ceil(sheets / chapters),
        unsorted: 0,
        lines,
      });
    },
    { sheets: SHEETS, lines: LINES, chapters: CHAPTERS },
  );
  console.log(`book of ${Math.ceil(SHEETS / CHAPTERS) * CHAPTERS} sheets (${LINES} typed lines each) written in ${((performance.now() - seeding) / 1000).toFixed(1)} s`);

  const metric = async (name: string) => ((await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === name)?.value ?? 0);
  await cdp.send('HeapProfiler.collectGarbage');
  const before = { heap: await metric('JSHeapUsedSize'), nodes: await metric('Nodes') };

  for (let run = 1; run <= RUNS; run++) {
    const figures = await page.evaluate(async () => {
      const t0 = performance.now();
      const frame = () => new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now())));
      let firstText = 0;
      const watcher = new MutationObserver(() => {
        if (firstText === 0 && document.querySelector('.bound-leaf:not(.is-waiting) .bound-page-text')) {
          firstText = performance.now();
          watcher.disconnect();
        }
      });
      watcher.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
      const view = window.views.renderBoundView(window.benchBook, window.benchStore);
      const laidOut = performance.now();
      const firstFrame = await frame();
      // the writer scrolls to the first chapter and starts reading
      document.querySelector('.bound-chapter-heading')!.scrollIntoView();
      while (firstText === 0) await frame();
      const firstPageShown = await frame();
      await view.filled;
      const allFilled = performance.now();
      return {
        layout: laidOut - t0,
        firstFrame: firstFrame - t0,
        firstPage: firstPageShown - t0,
        allText: allFilled - t0,
        pages: document.querySelectorAll('.bound-leaf').length,
      };
    });
    await cdp.send('HeapProfiler.collectGarbage');
    const heap = await metric('JSHeapUsedSize');
    const nodes = await metric('Nodes');
    console.log(
      `run ${run}: volume laid out ${figures.layout.toFixed(0)} ms, first frame ${figures.firstFrame.toFixed(0)} ms, ` +
        `first page with its text on screen ${figures.firstPage.toFixed(0)} ms, every page's text in ${(figures.allText / 1000).toFixed(2)} s ` +
        `(${figures.pages} pages); afterwards JS heap ${mib(heap)} (${signed(heap - before.heap, mib(heap - before.heap))} on the empty page), ` +
        `DOM nodes ${nodes} (${signed(nodes - before.nodes, String(nodes - before.nodes))})`,
    );
  }
} finally {
  await browser.close();
}
