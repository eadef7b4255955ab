// The machine view in headless Chromium: where glyphs land, what the chrome shows for a
// carriage position, and how the paper moves under the print point.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium, openFixture } from '../support/browser';

let browser: Browser;
let page: Page;

beforeAll(async () => {
  browser = await launchChromium();
  ({ page } = await openFixture(browser, 'tests/browser/fixtures/machine-scene.ts', 'machine', { viewport: { width: 1280, height: 800 } }));
  await page.evaluate(() => (window as any).machine.ready);
});

afterAll(async () => {
  await browser?.close();
});

/** Puts the engine at a fresh state and the carriage where a case wants it. */
async function placeCarriage(p: Page, state: Record<string, unknown>): Promise<void> {
  await p.evaluate((s) => {
    const { engine, view, TypewriterEngine } = (window as any).machine;
    const fresh = new TypewriterEngine();
    fresh.setPageRows(view.pageRows);
    engine.restore(fresh.snapshot());
    Object.assign(engine, s);
    view.rebuild(engine);
  }, state);
}

describe('measurement', () => {
  it('measures the pica cell and lays out an A4 sheet of 43 rows', async () => {
    const result = await page.evaluate(() => {
      const { view } = (window as any).machine;
      const root = getComputedStyle(document.documentElement);
      return {
        charWidth: view.charWidth,
        lineHeight: view.lineHeight,
        pageRows: view.pageRows,
        published: [root.getPropertyValue('--char-width').trim(), root.getPropertyValue('--line-height-px').trim()],
        paper: [view.paper.style.width, view.paper.style.height],
        endMarkTop: view.endMark.style.top,
      };
    });
    expect(result).toEqual({
      charWidth: 11.6,
      lineHeight: 31,
      pageRows: 43,
      published: ['11.6px', '31px'],
      paper: ['951.2px', '1333px'],
      endMarkTop: `${40 * 31}px`,
    });
  });

  it.each(['courier-times', 'courier-prime', 'anonymous-pro', 'pt-mono'])('keeps the cell at 11.6 px with the typeface %s', async (typeface) => {
    const width = await page.evaluate(async (face) => {
      const { view } = (window as any).machine;
      document.documentElement.setAttribute('data-typeface', face);
      await view.measure();
      return view.charWidth;
    }, typeface);
    expect(width).toBe(11.6);
    await page.evaluate(() => document.documentElement.setAttribute('data-typeface', 'courier-times'));
  });

  it('builds 83 ticks and the numbers 0 to 80 on the field scale, once per pitch', async () => {
    await placeCarriage(page, {});
    const scale = await page.evaluate(() => {
      const ticks = [...document.querySelectorAll<HTMLElement>('.field-scale__tick')];
      const numbers = [...document.querySelectorAll<HTMLElement>('.field-scale__num')];
      const first = ticks[0];
      (window as any).machine.view.layoutChrome((window as any).machine.engine);
      return {
        ticks: ticks.length,
        heights: [ticks[0]!.style.height, ticks[5]!.style.height, ticks[7]!.style.height, ticks[82]!.style.height],
        lastLeft: parseFloat(ticks[82]!.style.left),
        numbers: numbers.map((n) => n.textContent),
        keptOnRelayout: document.querySelector('.field-scale__tick') === first,
      };
    });
    expect(scale).toEqual({
      ticks: 83,
      heights: ['5px', '4px', '2px', '2px'],
      lastLeft: expect.closeTo(40 + 82 * 11.6, 6),
      numbers: ['0', '10', '20', '30', '40', '50', '60', '70', '80'],
      keptOnRelayout: true,
    });
  });
});

describe('readPageMetrics', () => {
  it.each([
    { published: ['11.6px', '31px'], metrics: { charWidth: 11.6, lineHeight: 31, w: 951.2, h: 1333 } },
    { published: ['14px', '31px'], metrics: { charWidth: 14, lineHeight: 31, w: 1148, h: 52 * 31 } },
    { published: ['wide', '0px'], metrics: { charWidth: 12, lineHeight: 31, w: 984, h: 44 * 31 } },
    { published: ['-3px', 'NaNpx'], metrics: { charWidth: 12, lineHeight: 31, w: 984, h: 44 * 31 } },
  ])('reads $published as the page the machine laid out', async ({ published, metrics }) => {
    const read = await page.evaluate(([cw, lh]) => {
      const root = document.documentElement.style;
      const saved = [root.getPropertyValue('--char-width'), root.getPropertyValue('--line-height-px')];
      root.setProperty('--char-width', cw!);
      root.setProperty('--line-height-px', lh!);
      const result = (window as any).machine.readPageMetrics();
      root.setProperty('--char-width', saved[0]!);
      root.setProperty('--line-height-px', saved[1]!);
      return result;
    }, published);
    expect(read.charWidth).toBe(metrics.charWidth);
    expect(read.lineHeight).toBe(metrics.lineHeight);
    expect(read.w).toBeCloseTo(metrics.w, 6);
    expect(read.h).toBeCloseTo(metrics.h, 6);
  });
});

describe('glyph boxes', () => {
  it.each([
    { row: 5, col: 10, left: 116, top: '155px' },
    { row: 6.5, col: 0, left: 0, top: '201.5px' },
    { row: 0, col: 81, left: 81 * 11.6, top: '0px' },
  ])('places a strike at row $row, column $col in the cell at $left px, $top', async ({ row, col, left, top }) => {
    await placeCarriage(page, {});
    const box = await page.evaluate(
      ([r, c]) => {
        const { view } = (window as any).machine;
        view.addStrike(r, c, { char: 'a', weight: 0.72, dx: 0, dy: 0, rot: 0, opacity: 1, color: 'black' });
        view.addStrike(r, c, { char: 'b', weight: 0.72, dx: 0.3101, dy: -0.0975, rot: 0.42299, opacity: 1, color: 'black' });
        const [plain, jittered] = [...view.glyphs.querySelectorAll('.glyph')].slice(-2) as SVGTextElement[];
        const strip = plain!.parentElement!;
        // The glyph's own box on screen, in paper units: centred in the cell.
        const paper = view.paper.getBoundingClientRect();
        const ink = plain!.getBoundingClientRect();
        const scale = paper.width / parseFloat(view.paper.style.width);
        return {
          stripTop: strip.style.top,
          inkCentre: (ink.left + ink.width / 2 - paper.left) / scale,
          x: Number(plain!.getAttribute('x')),
          turn: jittered!.getAttribute('rotate'),
          data: { ...jittered!.dataset },
          text: jittered!.textContent,
        };
      },
      [row, col],
    );
    expect(box.stripTop).toBe(top);
    expect(box.x).toBeCloseTo(left + 5.8, 3);
    expect(box.inkCentre).toBeCloseTo(left + 5.8, 0);
    expect(box.turn).toBe('0.423');
    expect(box.data).toEqual({ dx: '0.310px', dy: '-0.098px', rot: '0.423deg', opacity: '1', color: 'black', weight: 'normal', row: String(row), col: String(col) });
    expect(box.text).toBe('b');
  });

  it('paints every strike over the ones before it, also across rows', async () => {
    await placeCarriage(page, {});
    const order = await page.evaluate(() => {
      const { view } = (window as any).machine;
      const ink = (char: string) => ({ char, weight: 0.5, dx: 0, dy: 0, rot: 0, opacity: 1, color: 'black' });
      view.addStrike(6, 3, ink('a'));
      view.addStrike(6.5, 3, ink('_'));
      view.addStrike(6, 4, ink('b'));
      return [...view.glyphs.querySelectorAll('.glyph')].map((g: Element) => g.textContent).join('');
    });
    expect(order).toBe('a_b');
  });

  it.each([
    { opacity: 0.1, weight: 0.42, shown: 0.9, mark: 'normal' },
    { opacity: 1, weight: 1, shown: 1, mark: 'heavy' },
    { opacity: 0.92, weight: 0.85, shown: 0.98889, mark: 'normal' },
    { opacity: 0.64, weight: 0.86, shown: 0.95, mark: 'heavy' },
  ])('shows ink $opacity at opacity $shown and weight $weight as $mark', async ({ opacity, weight, shown, mark }) => {
    const box = await page.evaluate(
      ([o, w]) => {
        const glyph = (window as any).machine.view.makeGlyph(1, 1, { char: 'x', weight: w, dx: 0, dy: 0, rot: 0, opacity: o, color: 'black' });
        return { opacity: Number(glyph.dataset.opacity), weight: glyph.dataset.weight };
      },
      [opacity, weight],
    );
    expect(box.opacity).toBeCloseTo(shown, 4);
    expect(box.weight).toBe(mark);
  });

  it('inks black, heavy black, red and correction strikes in their colours, with the typeface font first', async () => {
    await placeCarriage(page, {});
    const colours = await page.evaluate(() => {
      const { view } = (window as any).machine;
      const strike = (color: string, weight: number) => ({ char: 'M', weight, dx: 0, dy: 0, rot: 0, opacity: 1, color });
      const make = (color: string, weight: number) => {
        view.addStrike(2, 2, strike(color, weight));
        const g = [...view.glyphs.querySelectorAll('.glyph')].at(-1) as SVGTextElement;
        const cs = getComputedStyle(g);
        const out = { color: cs.color, fill: cs.fill, shadow: cs.textShadow, font: cs.fontFamily };
        g.remove();
        return out;
      };
      return { black: make('black', 0.5), heavy: make('black', 1), red: make('red', 1), correction: make('correction', 0) };
    });
    expect(colours.black.color).toBe('rgb(58, 50, 40)');
    expect(colours.heavy.color).toBe('rgb(38, 34, 30)');
    expect(colours.red.color).toBe('rgb(139, 30, 30)');
    expect(colours.correction.color).toBe('rgb(242, 234, 216)');
    expect(colours.red.fill).toBe('rgb(139, 30, 30)');
    expect(colours.correction.shadow).toContain('rgb(242, 234, 216)');
    expect(colours.black.font.startsWith('"Typewriter Pica CYR"')).toBe(true);
  });

  it('draws a correction over a letter and a letter over the correction in strike order', async () => {
    await placeCarriage(page, { col: 20, row: 8 });
    const order = await page.evaluate(() => {
      const { engine, view } = (window as any).machine;
      engine.strike('x', 1000);
      engine.backspace();
      engine.ribbonColor = 'correction';
      engine.strike('x', 2000);
      engine.backspace();
      engine.ribbonColor = 'black';
      engine.strike('o', 3000);
      view.rebuild(engine);
      return [...document.querySelectorAll<HTMLElement>('.glyph[data-col="20"]')].map((g) => `${g.textContent}:${g.dataset.color}`);
    });
    expect(order).toEqual(['x:black', 'x:correction', 'o:black']);
  });

  it('never draws a strike struck without paper, and hides the paper', async () => {
    await placeCarriage(page, { hasPaper: false });
    const result = await page.evaluate(() => {
      const { engine, view } = (window as any).machine;
      const events = engine.strike('q', 100);
      view.rebuild(engine);
      return { noPaper: events[0].noPaper, glyphs: view.glyphs.childElementCount, opacity: getComputedStyle(view.paper).opacity };
    });
    expect(result.noPaper).toBe(true);
    expect(result.glyphs).toBe(0);
    await page.waitForFunction(() => getComputedStyle((window as any).machine.view.paper).opacity === '0');
  });

  it('marks the end of the page and the loose look only on the last three rows', async () => {
    const loose = async (row: number) => {
      await placeCarriage(page, { row });
      return page.evaluate(() => {
        const { view } = (window as any).machine;
        return { loose: view.paper.classList.contains('paper--loose'), mark: getComputedStyle(view.endMark).display !== 'none' };
      });
    };
    expect(await loose(39)).toEqual({ loose: false, mark: false });
    expect(await loose(40)).toEqual({ loose: true, mark: true });
  });
});

describe('chrome', () => {
  const read = () =>
    page.evaluate(async () => {
      const q = (s: string) => document.querySelector<HTMLElement>(s)!;
      // The holder drops through a short transition; read it where it comes to rest.
      await Promise.all(q('.type-holder').getAnimations().map((a) => a.finished));
      return {
        lit: q('.field-scale__zone').classList.contains('is-lit'),
        callout: q('.bell-callout').hidden ? null : q('.bell-callout').textContent,
        stopStruck: q('.field-scale__stop--r').classList.contains('is-struck'),
        stopFill: getComputedStyle(q('.field-scale__stop--r')).backgroundColor,
        stopReleased: q('.field-scale__stop--r').classList.contains('is-released'),
        holderDown: getComputedStyle(q('.type-holder')).transform,
      };
    });

  it.each([
    { col: 67, released: false, lit: true, callout: null, stopStruck: false, holderDown: false },
    { col: 68, released: false, lit: true, callout: 'ding \u00b7 7 to margin', stopStruck: false, holderDown: false },
    { col: 74, released: false, lit: true, callout: 'ding \u00b7 1 to margin', stopStruck: false, holderDown: false },
    { col: 75, released: false, lit: true, callout: 'stop', stopStruck: true, holderDown: true },
    { col: 75, released: true, lit: true, callout: 'stop', stopStruck: true, holderDown: false },
    { col: 77, released: true, lit: true, callout: null, stopStruck: true, holderDown: false },
    { col: 66, released: false, lit: false, callout: null, stopStruck: false, holderDown: false },
  ])('at column $col (released $released) shows lit $lit, callout $callout', async ({ col, released, lit, callout, stopStruck, holderDown }) => {
    await placeCarriage(page, { col, marginReleased: released });
    const chrome = await read();
    expect(chrome.lit).toBe(lit);
    expect(chrome.callout).toBe(callout);
    expect(chrome.stopStruck).toBe(stopStruck);
    expect(chrome.stopReleased).toBe(released);
    // Struck and not released: ribbon red; released: no fill, whatever else holds.
    expect(chrome.stopFill).toBe(released ? 'rgba(0, 0, 0, 0)' : stopStruck ? 'rgb(139, 30, 30)' : 'rgba(0, 0, 0, 0)');
    expect(chrome.holderDown).toBe(holderDown ? 'matrix(1, 0, 0, 1, 0, 1)' : 'none');
  });

  it('shows nothing struck or lit with the paper out', async () => {
    await placeCarriage(page, { col: 75, hasPaper: false });
    expect(await read()).toMatchObject({ lit: false, callout: null, stopStruck: false, holderDown: 'none' });
  });

  it('places the bell zone, the stops and the scale for the margins', async () => {
    await placeCarriage(page, { col: 30, leftMargin: 12, rightMargin: 70 });
    const geometry = await page.evaluate(() => {
      const q = (s: string) => document.querySelector<HTMLElement>(s)!.style;
      return { zone: [q('.field-scale__zone').left, q('.field-scale__zone').width], left: q('.field-scale__stop--l').left, right: q('.field-scale__stop--r').left };
    });
    expect(parseFloat(geometry.zone[0]!)).toBeCloseTo(40 + 62 * 11.6, 6);
    expect(parseFloat(geometry.zone[1]!)).toBeCloseTo(8 * 11.6, 6);
    expect(parseFloat(geometry.left)).toBeCloseTo(40 + 12 * 11.6 - 7, 6);
    expect(parseFloat(geometry.right)).toBeCloseTo(40 + 70 * 11.6, 6);
  });
});

describe('paper motion', () => {
  const target = (row: number, col: number) => ({ x: 640 - col * 11.6, y: 440 - row * 31 - 20 });

  it('places paper, platen, scale, knob and holder for the carriage at once', async () => {
    await placeCarriage(page, { row: 5, col: 30 });
    const parts = await page.evaluate(() => {
      const { view } = (window as any).machine;
      return {
        paper: view.readTranslate(),
        running: view.anim === null && view.carriageAnims.length === 0,
        platen: [view.platen.style.left, view.platen.style.width, view.platen.style.top],
        scale: [view.scale.style.left, view.scale.style.top],
        knob: [view.knob.style.left, view.knob.style.top],
        holder: [view.holder.style.left, view.holder.style.top],
      };
    });
    const t = target(5, 30);
    expect(parts.paper.x).toBeCloseTo(t.x, 6);
    expect(parts.paper.y).toBeCloseTo(t.y, 6);
    expect(parts.running).toBe(true);
    expect(parseFloat(parts.platen[0]!)).toBeCloseTo(t.x - 56, 6);
    expect(parseFloat(parts.platen[1]!)).toBeCloseTo(82 * 11.6 + 112, 6);
    expect(parts.platen[2]).toBe('395px');
    expect(parseFloat(parts.scale[0]!)).toBeCloseTo(t.x - 40, 6);
    expect(parts.scale[1]).toBe('452px');
    expect(parseFloat(parts.knob[0]!)).toBeCloseTo(t.x - 56 + 82 * 11.6 + 112 - 37, 6);
    expect(parts.knob[1]).toBe('373px');
    expect(parseFloat(parts.holder[0]!)).toBeCloseTo(640 - 5.8 - 40, 6);
    expect(parts.holder[1]).toBe('447px');
  });

  it('returns the carriage in two phases: up to the new line first, then across to the margin', async () => {
    await placeCarriage(page, { row: 5, col: 70 });
    const samples: { x: number; y: number; phase: string }[] = await page.evaluate(async () => {
      const { engine, view } = (window as any).machine;
      engine.carriageReturn();
      const out: { x: number; y: number; phase: string }[] = [];
      let done = false;
      const returned = view.carriageReturn(engine).then(() => (done = true));
      // each phase at a fifth of its speed: a busy machine's frames, far apart, still fall inside it
      const slowed = new Set<Animation>();
      const slow = () => {
        for (const animation of document.getAnimations()) {
          if (slowed.has(animation)) continue;
          slowed.add(animation);
          animation.updatePlaybackRate(0.2);
        }
      };
      slow();
      while (!done) {
        slow();
        const t = view.readTranslate();
        out.push({ ...t, phase: view.carriageAnims.length > 0 ? 'slide' : 'up' });
        await new Promise((r) => requestAnimationFrame(r));
      }
      await returned;
      out.push({ ...view.readTranslate(), phase: 'rest' });
      return out;
    });
    const start = target(5, 70);
    const end = target(6, 10);
    const up = samples.filter((s) => s.phase === 'up');
    const slide = samples.filter((s) => s.phase === 'slide');
    expect(up.length).toBeGreaterThan(1);
    expect(slide.length).toBeGreaterThan(1);
    // Every sample before the slide keeps the carriage at column 70 while the paper rises.
    for (const s of up) expect(s.x).toBeCloseTo(start.x, 3);
    expect(up.some((s) => s.y < start.y - 1 && s.y > end.y + 1)).toBe(true);
    // Every sample of the slide is already on the new line.
    for (const s of slide) expect(s.y).toBeCloseTo(end.y, 3);
    expect(slide.some((s) => s.x > start.x + 1 && s.x < end.x - 1)).toBe(true);
    const rest = samples.at(-1)!;
    expect(rest.x).toBeCloseTo(end.x, 3);
    expect(rest.y).toBeCloseTo(end.y, 3);
  });

  it('takes a key struck 50 ms after a return straight to row 6, column 11', async () => {
    await placeCarriage(page, { row: 5, col: 70 });
    const result = await page.evaluate(async () => {
      const { engine, view, settled } = (window as any).machine;
      engine.carriageReturn();
      const returned = view.carriageReturn(engine);
      await new Promise((r) => setTimeout(r, 50));
      engine.strike('k', performance.now());
      view.applyTransform(engine, true);
      await returned;
      await settled();
      return { paper: view.readTranslate(), style: view.paper.style.transform, row: engine.row, col: engine.col };
    });
    const t = target(6, 11);
    expect(result.row).toBe(6);
    expect(result.col).toBe(11);
    expect(result.paper.x).toBeCloseTo(t.x, 3);
    expect(result.paper.y).toBeCloseTo(t.y, 3);
    expect(result.style).toBe(`translate(${t.x}px, ${t.y}px)`);
  });

  it.each([
    { name: 'carriage step', animate: true, lineMove: false, duration: 55, easing: 'cubic-bezier(0.2, 0.7, 0.3, 1)', carriage: 3 },
    { name: 'line move', animate: false, lineMove: true, duration: 140, easing: 'ease-out', carriage: 0 },
  ])('runs a $name over $duration ms with its easing', async ({ animate, lineMove, duration, easing, carriage }) => {
    await placeCarriage(page, { row: 5, col: 20 });
    const timing = await page.evaluate(
      ([a, l]) => {
        const { engine, view } = (window as any).machine;
        if (a) engine.space();
        else engine.platen(1);
        view.applyTransform(engine, a, l);
        const t = view.anim.effect.getTiming();
        return { duration: t.duration, easing: t.easing, carriage: view.carriageAnims.length };
      },
      [animate, lineMove],
    );
    expect(timing).toEqual({ duration, easing, carriage });
  });
});
