// The platen knob under a real pointer, wheel and keyboard in headless Chromium.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium, openFixture } from '../support/browser';

let browser: Browser;
let page: Page;

// The default knob is 58 px per 100 units; its axis lies 67.28 px below the host's top.
const S = 0.58;
const HOST = { x: 100, y: 100 };
const GRIP_X = HOST.x + 129 * S;
const AXIS_Y = HOST.y + 116 * S;
const UPPER_Y = AXIS_Y - 30;
const LOWER_Y = AXIS_Y + 30;

beforeAll(async () => {
  browser = await launchChromium();
  ({ page } = await openFixture(browser, 'tests/browser/fixtures/platen-knob.ts', 'knobTest'));
});

afterAll(async () => {
  await browser?.close();
});

beforeEach(async () => {
  await page.evaluate(() => {
    const t = (window as any).knobTest;
    t.knob.setAngle(0);
    t.reports.length = 0;
    t.steps.length = 0;
  });
});

/** Waits until the knob's turn has come to rest and returns its angle. */
async function restingAngle(p: Page): Promise<number> {
  return p.evaluate(async () => {
    const { knob } = (window as any).knobTest;
    let last = NaN;
    for (let still = 0; still < 4; ) {
      await new Promise((r) => requestAnimationFrame(r));
      still = knob.angle === last ? still + 1 : 0;
      last = knob.angle;
    }
    return last;
  });
}

const reports = (p: Page) => p.evaluate(() => [...(window as any).knobTest.reports]);

describe('clicks', () => {
  it.each([
    { where: 'upper', y: UPPER_Y, alt: false, angle: -18, lines: 1 },
    { where: 'upper', y: UPPER_Y, alt: true, angle: -9, lines: 0.5 },
    { where: 'lower', y: LOWER_Y, alt: false, angle: 18, lines: -1 },
    { where: 'lower', y: LOWER_Y, alt: true, angle: 9, lines: -0.5 },
  ])('a click in the $where half (Alt $alt) turns to $angle° and reports $lines', async ({ y, alt, angle, lines }) => {
    if (alt) await page.keyboard.down('Alt');
    await page.mouse.click(GRIP_X, y);
    if (alt) await page.keyboard.up('Alt');
    expect(await restingAngle(page)).toBe(angle);
    expect(await reports(page)).toEqual([{ lines, source: 'click' }]);
    expect(await page.evaluate(() => document.activeElement === (window as any).knobTest.host)).toBe(false);
  });

  it('ends three fast clicks at -54°, each turn starting from the previous target', async () => {
    for (let i = 0; i < 3; i++) await page.mouse.click(GRIP_X, UPPER_Y);
    expect(await restingAngle(page)).toBe(-54);
    expect((await reports(page)).map((r: { lines: number }) => r.lines)).toEqual([1, 1, 1]);
  });

  it('overshoots the detent on the way and settles on it', async () => {
    const angles: number[] = await page.evaluate(async () => {
      const { knob } = (window as any).knobTest;
      const seen: number[] = [];
      knob.step(1, 'key');
      for (let i = 0; i < 30; i++) {
        seen.push(knob.angle);
        await new Promise((r) => requestAnimationFrame(r));
      }
      return seen;
    });
    expect(Math.min(...angles)).toBeLessThan(-18.2);
    expect(Math.min(...angles)).toBeGreaterThanOrEqual(-18 * 1.06 - 1e-9);
    expect(angles.at(-1)).toBe(-18);
  });
});

describe('drag', () => {
  it('reports each detent passed and settles on the nearest one', async () => {
    const travel = (100 * S * Math.PI) / 5;
    await page.mouse.move(GRIP_X, UPPER_Y);
    await page.mouse.down();
    for (let i = 1; i <= 12; i++) await page.mouse.move(GRIP_X, UPPER_Y + (travel * i) / 12);
    await page.mouse.up();
    expect(await restingAngle(page)).toBe(-36);
    expect(await reports(page)).toEqual([
      { lines: 1, source: 'drag' },
      { lines: 1, source: 'drag' },
    ]);
  });

  it('treats a move of 3 px or less as a click', async () => {
    await page.mouse.move(GRIP_X, LOWER_Y);
    await page.mouse.down();
    await page.mouse.move(GRIP_X, LOWER_Y + 3);
    await page.mouse.up();
    expect(await reports(page)).toEqual([{ lines: -1, source: 'click' }]);
  });

  it('reports a jump over two detents on the machine as one line', async () => {
    const x = 400 + 129 * S;
    const travel = (100 * S * Math.PI) / 5;
    await page.mouse.move(x, UPPER_Y);
    await page.mouse.down();
    await page.mouse.move(x, UPPER_Y + travel + 2, { steps: 1 });
    await page.mouse.up();
    expect(await page.evaluate(() => [...(window as any).knobTest.steps])).toEqual([{ direction: 1, half: false }]);
  });
});

describe('wheel and keys', () => {
  it('steps at once after a pause, then once for every 40 of travel', async () => {
    const got = await page.evaluate(async () => {
      const { host, reports } = (window as any).knobTest;
      await new Promise((r) => setTimeout(r, 150));
      const zone = host.querySelector('.pk-zone--up');
      const marks: number[] = [];
      for (let i = 0; i < 12; i++) {
        const event = new WheelEvent('wheel', { deltaY: 10, bubbles: true, cancelable: true });
        zone.dispatchEvent(event);
        if (!event.defaultPrevented) return { scrolled: true, marks, reports: [] };
        marks.push(reports.length);
        // one turn of the wheel, its events close together: waiting between them would let a busy
        // machine's delays count as pauses
      }
      return { scrolled: false, marks, reports: [...reports] };
    });
    expect(got.scrolled).toBe(false);
    // Reports after each of the twelve events: the 1st, 5th and 9th step.
    expect(got.marks).toEqual([1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3]);
    expect(got.reports).toEqual([
      { lines: -1, source: 'wheel' },
      { lines: -1, source: 'wheel' },
      { lines: -1, source: 'wheel' },
    ]);
  });

  it.each([
    { key: 'ArrowUp', lines: 1 },
    { key: 'ArrowDown', lines: -1 },
    { key: 'Alt+ArrowDown', lines: -0.5 },
  ])('$key on the focused knob steps $lines', async ({ key, lines }) => {
    await page.evaluate(() => (window as any).knobTest.host.focus());
    await page.keyboard.press(key);
    expect(await reports(page)).toEqual([{ lines, source: 'key' }]);
  });
});

describe('drawing', () => {
  it('draws the knob at its size with the grip of 48 ridges, and redraws the ridges with the angle', async () => {
    const drawn = await page.evaluate(() => {
      const { host, knob } = (window as any).knobTest;
      const svg = host.querySelector('svg');
      const before = host.querySelector('.pk-ridges').innerHTML;
      knob.setAngle(3);
      const after = host.querySelector('.pk-ridges').innerHTML;
      return {
        size: [host.style.width, host.style.height],
        svg: [svg.getAttribute('width'), svg.getAttribute('height'), svg.getAttribute('viewBox')],
        classes: [...host.classList],
        geom: knob.geom,
        changed: before !== after,
        // The front half of 48 ridges shows 24 of them, four bands each, give or take the edges.
        bands: host.querySelectorAll('.pk-ridges rect').length,
      };
    });
    expect(drawn.size).toEqual(['98.6px', '134.56px']);
    expect(drawn.svg).toEqual(['98.6', '134.56', '0 -116 170 232']);
    expect(drawn.classes).toEqual(expect.arrayContaining(['pk', 'platen-knob']));
    const near = (n: number) => expect.closeTo(n, 9);
    expect(drawn.geom).toMatchObject({ W: near(98.6), H: near(134.56), cy: near(67.28), cxG: near(74.82), gripL: near(54.52), gripR: near(95.12), s: near(0.58) });
    expect(drawn.changed).toBe(true);
    expect(drawn.bands).toBeGreaterThanOrEqual(90);
    expect(drawn.bands).toBeLessThanOrEqual(110);
  });

  it('lights the arrow of the half under the pointer and shows the tip', async () => {
    await page.mouse.move(GRIP_X, LOWER_Y);
    const look = await page.evaluate(() => {
      const { host } = (window as any).knobTest;
      return {
        half: host.dataset.half,
        down: getComputedStyle(host.querySelector('.pk-arrow--dn')).opacity,
        tip: host.querySelector('.pk-tip').textContent,
        cursor: getComputedStyle(host.querySelector('.pk-zone--dn')).cursor,
      };
    });
    expect(look.half).toBe('dn');
    expect(look.tip).toBe('line \u00b7 Alt \u2014 \u00bd');
    expect(look.cursor).toBe('s-resize');
    await page.waitForFunction(() => getComputedStyle((window as any).knobTest.host.querySelector('.pk-arrow--dn')).opacity === '0.95');
    await page.mouse.move(10, 10);
  });
});
