// The structure view of a book of 3 parts, 30 chapters and 1,000 sheets, every part and
// chapter open, in headless Chromium: the time to build the view and lay it out; then one
// sheet dragged with the mouse to another chapter and the time of the render that follows
// the drop. The book is held in memory by a stand-in controller, so the figures are the
// view's own, not the reading of files.
// Run: node scripts/build-ui.mjs && node scripts/bench/run.mjs scripts/bench/views-structure.ts
import { launchChromium, openFixture } from '../../tests/support/browser';

const browser = await launchChromium();
try {
  const { page } = await openFixture(browser, 'scripts/bench/fixtures/book-views.ts', 'bookViewsBench', { viewport: { width: 1440, height: 900 } });
  const first = await page.evaluate(() => {
    const bench = (window as unknown as { bookViewsBench: { structureBook(p: number, c: number, s: number): void; render(): number } }).bookViewsBench;
    bench.structureBook(3, 30, 1000);
    return bench.render();
  });
  const again: number[] = await page.evaluate(() => {
    const bench = (window as unknown as { bookViewsBench: { render(): number } }).bookViewsBench;
    return Array.from({ length: 5 }, () => bench.render());
  });
  const cards = await page.locator('.structure-strip .sheet-card').count();
  console.log(`structure of 3 parts, 30 chapters, 1,000 sheets (${cards} cards): first render ${first.toFixed(1)} ms; renders after it ${again.map((t) => t.toFixed(1)).join(', ')} ms`);

  // one sheet of the first chapter dragged into the second chapter's strip
  const from = (await page.locator('.structure-strip[data-chapter-id="chapter-0-0"] .sheet-card--single').first().boundingBox())!;
  const to = (await page.locator('.structure-strip[data-chapter-id="chapter-0-1"]').boundingBox())!;
  const before = await page.evaluate(() => (window as unknown as { bookViewsBench: { renders: number[] } }).bookViewsBench.renders.length);
  await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
  await page.mouse.down();
  await page.mouse.move(from.x + from.width / 2 + 8, from.y + from.height / 2 + 8, { steps: 3 });
  await page.mouse.move(to.x + 20, to.y + to.height / 2, { steps: 20 });
  await page.waitForTimeout(150);
  await page.mouse.up();
  await page.waitForFunction((n) => (window as unknown as { bookViewsBench: { renders: number[] } }).bookViewsBench.renders.length > n, before);
  const afterDrop = await page.evaluate(() => (window as unknown as { bookViewsBench: { renders: number[] } }).bookViewsBench.renders.at(-1)!);
  console.log(`render after one drop: ${afterDrop.toFixed(1)} ms`);
} finally {
  await browser.close();
}
