// The desk with 300 items (a third of them papers) and 100 threads in headless Chromium:
// the time to build and lay it out; then one note card dragged across it with the mouse,
// 240 moves, and for every move the time the desk's own handlers took (from the window's
// capture of the move to its bubbling back) and the time between the frames painted
// meanwhile. The goal: no frame over 16 ms. Frame times depend on the machine's load;
// the handler times are the view's own share.
// Run: node scripts/build-ui.mjs && node scripts/bench/run.mjs scripts/bench/views-desk.ts
import { launchChromium, openFixture } from '../../tests/support/browser';

interface Bench {
  deskBook(items: number, threads: number): void;
  render(): number;
}

function summary(name: string, values: number[]): string {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  return `${name}: median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms, max ${sorted.at(-1)!.toFixed(2)} ms (${sorted.length})`;
}

const browser = await launchChromium();
try {
  const { page } = await openFixture(browser, 'scripts/bench/fixtures/book-views.ts', 'bookViewsBench', { viewport: { width: 1440, height: 900 } });
  const first = await page.evaluate(() => {
    const bench = (window as unknown as { bookViewsBench: Bench }).bookViewsBench;
    bench.deskBook(300, 100);
    return bench.render();
  });
  const again = await page.evaluate(() => Array.from({ length: 3 }, () => (window as unknown as { bookViewsBench: Bench }).bookViewsBench.render()));
  console.log(`desk of ${await page.locator('.desk-item').count()} items and ${await page.locator('.desk-thread').count()} threads: first render ${first.toFixed(1)} ms; renders after it ${again.map((t) => t.toFixed(1)).join(', ')} ms`);
  await page.waitForTimeout(500);

  await page.evaluate(() => {
    const record = { handlers: [] as number[], frames: [] as number[], running: true, started: 0 };
    Object.assign(window, { dragRecord: record });
    window.addEventListener('pointermove', () => (record.started = performance.now()), true);
    window.addEventListener('pointermove', () => record.handlers.push(performance.now() - record.started));
    let last = performance.now();
    const frame = (now: number) => {
      record.frames.push(now - last);
      last = now;
      if (record.running) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  const card = (await page.locator('.desk-item[data-item-id="item-1"]').boundingBox())!;
  await page.mouse.move(card.x + 60, card.y + 60);
  await page.mouse.down();
  for (let i = 1; i <= 240; i++) await page.mouse.move(card.x + 60 + i * 4, card.y + 60 + i * 2);
  await page.mouse.up();
  const record = await page.evaluate(() => {
    const r = (window as unknown as { dragRecord: { handlers: number[]; frames: number[]; running: boolean } }).dragRecord;
    r.running = false;
    return { handlers: r.handlers, frames: r.frames.slice(1) };
  });
  console.log(summary('desk handlers per pointer move', record.handlers));
  console.log(summary('frame intervals while dragging', record.frames));
  console.log(`frames over 16.7 ms: ${record.frames.filter((f) => f > 16.7).length} of ${record.frames.length}`);
} finally {
  await browser.close();
}
