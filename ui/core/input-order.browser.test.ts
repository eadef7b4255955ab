// Keys typed before a click that reached the page after it, as the GTK web view delivers
// them when the page is busy: Chromium is handed the same order through its input
// protocol, with each event's own time of making.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Browser, CDPSession, Page } from 'playwright-core';
import { launchChromium, openFixture } from '../../tests/support/browser';
import type { OrderLab } from './input-order.fixture';

let browser: Browser;
let page: Page;
let input: CDPSession;

beforeAll(async () => {
  browser = await launchChromium();
  ({ page } = await openFixture(browser, 'ui/core/input-order.fixture.ts', 'orderLab'));
  input = await page.context().newCDPSession(page);
});

afterAll(async () => {
  await browser?.close();
});

beforeEach(async () => {
  await page.reload();
  await page.waitForFunction(() => 'orderLab' in window);
  // the events below are stamped up to 0.6 s in the past: a page younger than that would
  // see them from before it began, their times cut to its start and their order lost
  await page.waitForFunction(() => performance.now() > 1000);
});

const lab = <T>(read: (lab: OrderLab) => T): Promise<T> => page.evaluate(`(${read.toString()})(window.orderLab)`) as Promise<T>;

async function centre(selector: string): Promise<{ x: number; y: number }> {
  const box = (await page.locator(selector).boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

type Sent = Promise<unknown>[];

/** Keys made one after another from `at` on, 20 ms apart. */
function type(text: string, at: number, sent: Sent): void {
  [...text].forEach((char, i) => {
    const t = at + i * 0.02;
    const special = char === '\n' ? 'Enter' : char === '\b' ? 'Backspace' : null;
    const key = special ?? char;
    const code = special === 'Enter' ? 13 : special ? 8 : 0;
    sent.push(input.send('Input.dispatchKeyEvent', { type: 'keyDown', key, text: special === 'Enter' ? '\r' : special ? undefined : char, windowsVirtualKeyCode: code, timestamp: t }));
    sent.push(input.send('Input.dispatchKeyEvent', { type: 'keyUp', key, windowsVirtualKeyCode: code, timestamp: t + 0.005 }));
  });
}

/**
 * Hands the page a click made 300 ms ago, then keys made before it (and `after`, keys made
 * after it), all at once, the press first: the order in which a busy page gets them.
 */
async function clickBeforeKeys(selector: string, late: string, after = ''): Promise<void> {
  const { x, y } = await centre(selector);
  // the pointer reaching for the target, taken at once: the page learns how its events are stamped
  await input.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y, timestamp: Date.now() / 1000 });
  const pressed = Date.now() / 1000 - 0.3;
  const sent: Sent = [];
  const mouse = (type: 'mousePressed' | 'mouseReleased', at: number) =>
    sent.push(input.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1, timestamp: at }));
  // the release comes in among the keys, as the web view sends it once the press is taken
  mouse('mousePressed', pressed);
  type(late, pressed - 0.25, sent);
  mouse('mouseReleased', pressed + 0.01);
  type(after, pressed + 0.05, sent);
  await Promise.all(sent);
  await page.waitForFunction(() => !(window as unknown as { orderLab: OrderLab }).orderLab.order.waiting);
}

describe('keys typed before a click the page was behind on', () => {
  it.each([
    { place: '#note', typed: 'The Salt', late: ' Flats', commit: 'note committed: The Salt Flats' },
    { place: '#title', typed: 'The Salt', late: ' Flats', commit: 'title committed: The Salt Flats' },
    { place: '#sticker', typed: 'The Salt', late: ' Flats', commit: 'sticker committed: The Salt Flats' },
    { place: '#note', typed: 'Salt Fx', late: '\bl\nats', commit: 'note committed: Salt Fl\nats' },
  ])('land in $place, which commits them before the click takes its view away', async ({ place, typed, late, commit }) => {
    await page.focus(place);
    await page.keyboard.type(typed);
    await lab((l) => l.reset());
    await clickBeforeKeys('#away', late);
    const log = await lab((l) => l.log);
    expect(log.at(-1)).toBe('away');
    expect(log.filter((line) => line.includes('committed')).at(-1)).toBe(commit);
  });

  it('strikes keys typed for the machine before the Eject clicked after them, though typing hid the button before the release', async () => {
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await clickBeforeKeys('#eject', 'ab', 'c');
    expect(await lab((l) => l.log)).toEqual(['machine: a', 'machine: b', 'eject', 'machine: c']);
  });

  it('leaves keys typed after the click where the click put the focus', async () => {
    await page.focus('#note');
    await page.keyboard.type('note');
    await page.click('#title');
    await page.keyboard.type('title');
    expect(await page.inputValue('#note')).toBe('note');
    expect(await page.inputValue('#title')).toBe('title');
  });
});
