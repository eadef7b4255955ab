// The desk with 300 items (a third of them papers) and 100 threads in headless Chromium:
// the time to build and lay it out; then one note card dragged across it with the mouse,
// 240 moves, and for every move the time the desk's own handlers took (from the window's
// capture of the move to its bubbling back) and the time between the frames painted
// meanwhile. The goal: no frame over 16 ms. Frame times depend on the machine's load;
// the handler times are the view's own share. The same moves over a blank page give the floor.
// Run: node scripts/build-ui.mjs && node scripts/bench/run.mjs scripts/bench/views-desk.ts
import type { Page } from 'playwright-core';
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

  // The floor: the same moves over a blank page in the same browser, where nothing is drawn
  // but the frames still come as the machine and the browser's input pacing allow.
  const blank = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await blank.setContent('<!doctype html><body style="margin:0;background:#2b2118"></body>');
  const floor = await dragFrames(blank, { x: 200, y: 200 }, false);
  await blank.close();
  console.log(summary('floor: frame intervals while moving over a blank page', floor.frames));

  const card = (await page.locator('.desk-item[data-item-id="item-1"]').boundingBox())!;
  const record = await dragFrames(page, { x: card.x + 60, y: card.y + 60 }, true);
  console.log(summary('desk handlers per pointer move', record.handlers));
  console.log(summary('frame intervals while dragging', record.frames));
  const over = (frames: number[]) => frames.filter((f) => f > 17.5).length;
  console.log(`frames over 17.5 ms (a missed frame at 60 Hz): dragging ${over(record.frames)} of ${record.frames.length}, floor ${over(floor.frames)} of ${floor.frames.length}`);
} finally {
  await browser.close();
}

/** Moves the mouse 240 times from `from` (pressed when `press`) and records the handlers' times and the frame intervals. */
async function dragFrames(page: Page, from: { x: number; y: number }, press: boolean): Promise<{ handlers: number[]; frames: number[] }> {
  // the pointer rests on the item first, as a hand does before it takes it
  await page.mouse.move(from.x, from.y);
  await page.waitForTimeout(300);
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
  if (press) await page.mouse.down();
  for (let i = 1; i <= 240; i++) await page.mouse.move(from.x + i * 4, from.y + i * 2);
  if (press) await page.mouse.up();
  return page.evaluate(() => {
    const r = (window as unknown as { dragRecord: { handlers: number[]; frames: number[]; running: boolean } }).dragRecord;
    r.running = false;
    return { handlers: r.handlers, frames: r.frames.slice(1) };
  });
}
