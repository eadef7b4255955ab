// The typewriter screen as the writer reaches it from the library: keys, panels,
// settings dialog, zoom and relayout, driven through real keyboard and mouse input.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { strikeJitter } from '../../ui/core';
import { launchChromium } from '../support/browser';
import { machineCaughtUp, openTypewriter } from './app-support';

const W = 1280;
const H = 800;
let browser: Browser;
let context: BrowserContext;
let page: Page;

beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
});

beforeEach(async () => {
  ({ context, page } = await openTypewriter(browser, { width: W, height: H }));
});
afterEach(async () => {
  await context?.close();
});

const paperTarget = (row: number, col: number, w = W, h = H) => ({ x: expect.closeTo(w / 2 - col * 11.6, 6), y: expect.closeTo(0.55 * h - row * 31 - 20, 6) });
function translation(transform: string): { x: number; y: number } {
  const match = /translate\(([-\d.e]+)px, ([-\d.e]+)px\)/.exec(transform);
  if (!match) throw new Error(`not a translation: ${transform}`);
  return { x: Number(match[1]), y: Number(match[2]) };
}
/** Fake timers that stand still until a test runs them on. */
const stopClock = async (p: Page) => {
  await p.clock.install({ time: 1_000_000 });
  await p.clock.pauseAt(1_001_000);
};
const settledPaper = (p: Page) =>
  p.evaluate(async () => {
    const paper = document.querySelector<HTMLElement>('.paper')!;
    // A motion starts with the frame after the key.
    await new Promise((r) => requestAnimationFrame(r));
    for (;;) {
      const running = paper.getAnimations().filter((a) => a.playState === 'running' && !(a instanceof CSSTransition));
      if (running.length === 0) break;
      await Promise.allSettled(running.map((a) => a.finished));
      await new Promise((r) => requestAnimationFrame(r));
    }
    return paper.style.transform;
  }).then(translation);
const showBottomPanel = async (p: Page) => {
  await p.mouse.move(W / 2, H - 10);
  await p.waitForSelector('.tw-panel--bottom.is-shown');
};
const storedSettings = (p: Page) => p.evaluate(() => JSON.parse(localStorage.getItem('clattern.settings.v1') ?? '{}'));

describe('typing', () => {
  it('puts typed characters on the paper and counts the words after a return', async () => {
    await page.keyboard.type('two words');
    await page.keyboard.press('Enter');
    await machineCaughtUp(page);
    const glyphs = await page.$$eval('.paper-glyphs .glyph', (all) => all.map((g) => `${g.textContent}@${(g as HTMLElement).dataset.row},${(g as HTMLElement).dataset.col}`));
    expect(glyphs).toEqual(['t@6,10', 'w@6,11', 'o@6,12', 'w@6,14', 'o@6,15', 'r@6,16', 'd@6,17', 's@6,18']);
    expect(await page.textContent('.tw-words__n')).toBe('2');
    expect(await settledPaper(page)).toEqual(paperTarget(7, 10));
  });

  it('ejects a sheet whose carriage passes the bottom, feeds a fresh one at row 0 and goes on counting the session\'s words', async () => {
    await page.keyboard.type('x');
    for (let i = 0; i < 36; i++) await page.keyboard.press('Enter');
    await machineCaughtUp(page);
    expect(await page.$$eval('.paper-glyphs .glyph', (all) => all.length)).toBe(1);
    await page.keyboard.press('Enter');
    await machineCaughtUp(page);
    expect(await page.$$eval('.paper-glyphs .glyph', (all) => all.length)).toBe(0);
    expect(await settledPaper(page)).toEqual(paperTarget(0, 10));
    await page.keyboard.type('y');
    await machineCaughtUp(page);
    expect(await page.$eval('.paper-glyphs .glyph', (g) => [(g as HTMLElement).dataset.row, (g as HTMLElement).dataset.col])).toEqual(['0', '10']);
    // the words of the session: the ejected sheet's and the fresh one's
    expect(await page.textContent('.tw-words__n')).toBe('2');
  });

  it('re-places the machine without motion when the window is resized', async () => {
    await page.keyboard.type('resize');
    await page.setViewportSize({ width: 1000, height: 700 });
    await page.waitForFunction(() => document.querySelector<HTMLElement>('.machine-root')!.style.getPropertyValue('--print-x') === '500px');
    const placed = await page.evaluate(() => {
      const q = (s: string) => document.querySelector<HTMLElement>(s)!;
      return {
        paper: q('.paper').style.transform,
        motions: [q('.paper'), q('.machine-platen'), q('.field-scale'), q('.platen-knob')].flatMap((e) => e.getAnimations()).filter((a) => !(a instanceof CSSTransition) && a.playState === 'running').length,
        platenTop: q('.machine-platen').style.top,
        holderLeft: q('.type-holder').style.left,
      };
    });
    expect(translation(placed.paper)).toEqual(paperTarget(6, 16, 1000, 700));
    expect(placed.motions).toBe(0);
    expect(parseFloat(placed.platenTop)).toBeCloseTo(0.55 * 700 - 45, 6);
    expect(parseFloat(placed.holderLeft)).toBeCloseTo(500 - 5.8 - 40, 6);
  });
});

describe('keys by print mode', () => {
  const glyphs = (p: Page) => p.$$eval('.paper-glyphs .glyph', (all) => all.map((g) => `${g.textContent}@${(g as HTMLElement).dataset.col}`).sort());
  it.each([
    { mode: 'hard', after: ['a@10', 'b@11', 'c@12'], col: 11 },
    { mode: 'live', after: ['a@10', 'c@11'], col: 11 },
  ])('in $mode mode, the arrows and Delete leave $after', async ({ mode, after, col }) => {
    if (mode === 'live') {
      await showBottomPanel(page);
      await page.click('[data-act="print-mode"]');
      await page.mouse.move(W / 2, 300);
    }
    await page.keyboard.type('abc');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('Delete');
    await machineCaughtUp(page);
    expect(await glyphs(page)).toEqual(after);
    await page.keyboard.press('ArrowUp');
    // Live mode moves the caret back two cells and turns the platen up one line; hard mode keeps both.
    expect(await settledPaper(page)).toEqual(mode === 'live' ? paperTarget(5, col) : paperTarget(6, 13));
  });
});

describe('panels', () => {
  it('shows the top panel on a 7 px move and hides it 2.5 s later', async () => {
    await page.mouse.move(400, 400);
    await stopClock(page);
    await page.mouse.move(407, 400);
    await page.waitForSelector('.tw-panel--top.is-shown');
    await page.clock.runFor(2400);
    expect(await page.$eval('.tw-panel--top', (e) => e.classList.contains('is-shown'))).toBe(true);
    await page.clock.runFor(200);
    expect(await page.$eval('.tw-panel--top', (e) => e.classList.contains('is-shown'))).toBe(false);
  });

  it('leaves the top panel alone on a move of 6 px', async () => {
    await page.mouse.move(400, 400);
    await page.mouse.move(406, 394);
    expect(await page.$eval('.tw-panel--top', (e) => e.classList.contains('is-shown'))).toBe(false);
  });

  it('shows the bottom panel from the bottom 40 px and hides it 480 ms after the pointer leaves', async () => {
    await page.mouse.move(600, 300);
    await stopClock(page);
    await page.mouse.move(600, H - 30);
    await page.waitForSelector('.tw-panel--bottom.is-shown');
    await page.mouse.move(600, 300);
    await page.mouse.move(602, 300);
    await page.clock.runFor(470);
    expect(await page.$eval('.tw-panel--bottom', (e) => e.classList.contains('is-shown'))).toBe(true);
    await page.clock.runFor(20);
    expect(await page.$eval('.tw-panel--bottom', (e) => e.classList.contains('is-shown'))).toBe(false);
  });

  it('hides both panels at the first strike', async () => {
    await page.mouse.move(300, 300);
    await page.mouse.move(320, 300);
    await showBottomPanel(page);
    await page.mouse.move(W / 2, 400);
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    expect(await page.$$eval('.tw-panel.is-shown', (all) => all.length)).toBeGreaterThan(0);
    await page.keyboard.type('a');
    await machineCaughtUp(page);
    expect(await page.$$eval('.tw-panel.is-shown', (all) => all.length)).toBe(0);
  });

  it('toggles the top panel with Escape', async () => {
    await page.keyboard.press('Escape');
    expect(await page.$eval('.tw-panel--top', (e) => e.classList.contains('is-shown'))).toBe(true);
    await page.keyboard.press('Escape');
    expect(await page.$eval('.tw-panel--top', (e) => e.classList.contains('is-shown'))).toBe(false);
  });
});

describe('panel actions', () => {
  it('leans in to 1.42 and back to 0.78 in steps of 0.08, disabling each button at its bound', async () => {
    await showBottomPanel(page);
    const zoom = () => page.$eval('.machine-root', (e) => (e as HTMLElement).style.getPropertyValue('--machine-zoom'));
    // a click is carried out once the keys before it have landed: each step is waited for
    for (const step of ['1.08', '1.16', '1.24', '1.32', '1.4', '1.42']) {
      await page.click('[data-act="zoom-in"]');
      await expect.poll(zoom).toBe(step);
    }
    expect(await page.$eval('[data-act="zoom-in"]', (b) => (b as HTMLButtonElement).disabled)).toBe(true);
    await expect.poll(async () => (await storedSettings(page)).machineZoom).toBe(1.42);
    for (const step of ['1.34', '1.26', '1.18', '1.1', '1.02', '0.94', '0.86', '0.78']) {
      await page.click('[data-act="zoom-out"]');
      await expect.poll(zoom).toBe(step);
    }
    expect(await page.$eval('[data-act="zoom-out"]', (b) => (b as HTMLButtonElement).disabled)).toBe(true);
    expect(await page.$eval('[data-act="zoom-in"]', (b) => (b as HTMLButtonElement).disabled)).toBe(false);
    const transition = await page.$eval('[data-act="zoom-in"]', (button) => {
      (button as HTMLButtonElement).click();
      const t = document.querySelector('.desk')!.getAnimations().find((a) => a instanceof CSSTransition) as CSSTransition | undefined;
      return { property: t?.transitionProperty, timing: t?.effect?.getTiming() };
    });
    expect(transition.property).toBe('transform');
    expect(transition.timing).toMatchObject({ duration: 280, easing: 'cubic-bezier(0.18, 0.9, 0.28, 1)' });
  });

  it('makes the next return advance 1.5 rows with spacing 1½', async () => {
    await showBottomPanel(page);
    await page.click('[data-act="spacing"][data-value="1.5"]');
    const selected = await page.$$eval('[data-act="spacing"].is-selected', (all) => all.map((b) => b.textContent));
    expect(selected).toEqual(['1\u00bd']);
    await page.mouse.move(W / 2, 300);
    await page.keyboard.type('a');
    await page.keyboard.press('Enter');
    await page.keyboard.type('b');
    await machineCaughtUp(page);
    const rows = await page.$$eval('.paper-glyphs .glyph', (all) => all.map((g) => (g as HTMLElement).dataset.row));
    expect(rows).toEqual(['6', '7.5']);
    expect(await page.$eval('.glyph[data-row="7.5"]', (g) => (g.parentElement as HTMLElement).style.top)).toBe('232.5px');
  });

  it('disables the correction ribbon in live mode with its tooltip, and a click on it changes nothing', async () => {
    await showBottomPanel(page);
    await page.click('[data-act="ribbon"][data-color="red"]');
    await page.click('[data-act="print-mode"]');
    const correction = await page.$eval('[data-act="ribbon"][data-color="correction"]', (b) => ({
      disabled: (b as HTMLButtonElement).disabled,
      title: b.getAttribute('title'),
      opacity: getComputedStyle(b).opacity,
    }));
    expect(correction).toEqual({ disabled: true, title: 'Not available in Live mode', opacity: '0.42' });
    await page.click('[data-act="ribbon"][data-color="correction"]', { force: true });
    expect(await page.$$eval('[data-act="ribbon"].is-selected', (all) => all.map((b) => (b as HTMLElement).dataset.color))).toEqual(['red']);
    await page.click('[data-act="print-mode"]');
    await expect.poll(() => page.$eval('[data-act="ribbon"][data-color="correction"]', (b) => [(b as HTMLButtonElement).disabled, b.getAttribute('title')])).toEqual([false, null]);
  });

  it('flips the print mode without taking the focus, stores it and shows it in the dialog', async () => {
    await showBottomPanel(page);
    await page.click('[data-act="print-mode"]');
    const toggle = await page.$eval('[data-act="print-mode"]', (t) => ({ pressed: t.getAttribute('aria-pressed'), title: t.getAttribute('title'), focused: document.activeElement === t }));
    expect(toggle).toEqual({ pressed: 'true', title: 'Live: the same machine, but you can move the caret and delete text.', focused: false });
    expect((await storedSettings(page)).printMode).toBe('live');
    await page.click('[data-act="settings"]');
    expect(await page.$eval('select[name="printMode"]', (s) => [(s as HTMLSelectElement).value, s.getAttribute('title')])).toEqual([
      'live',
      'Live: the same machine, but you can move the caret and delete text.',
    ]);
  });

  it('turns the sound switch off and on, reading "off" and "on"', async () => {
    await showBottomPanel(page);
    await page.click('[data-act="sound-toggle"]');
    expect(await page.$eval('[data-act="sound-toggle"]', (b) => [b.getAttribute('aria-checked'), b.parentElement!.querySelector('.tw-switch__label')!.textContent])).toEqual(['false', 'off']);
    await page.click('[data-act="sound-toggle"]');
    expect(await page.$eval('.tw-switch__label', (l) => l.textContent)).toBe('on');
  });

  it('inserts a blank sheet at row 0 and ejects to a fresh one, keeping the keyboard on the machine', async () => {
    await page.keyboard.type('gone');
    await showBottomPanel(page);
    await page.click('[data-act="eject"]');
    // the eject files the sheet before the fresh one goes in: its paper comes in its own time
    await expect.poll(() => page.$$eval('.paper-glyphs .glyph', (all) => all.length)).toBe(0);
    await page.mouse.click(W / 2, 200);
    await page.keyboard.press('Space');
    await page.keyboard.type('z');
    const glyphs = () => page.$$eval('.paper-glyphs .glyph', (all) => all.map((g) => [(g as HTMLElement).dataset.row, (g as HTMLElement).dataset.col, g.textContent]));
    await expect.poll(glyphs).toEqual([['0', '11', 'z']]);
  });

  it('releases the margin from the panel and with Tab', async () => {
    for (let i = 0; i < 70; i++) await page.keyboard.press('m');
    await machineCaughtUp(page);
    expect(await page.$eval('.bell-callout', (c) => c.textContent)).toBe('stop');
    await page.keyboard.press('Tab');
    await machineCaughtUp(page);
    expect(await page.$eval('.field-scale__stop--r', (s) => s.classList.contains('is-released'))).toBe(true);
    await page.keyboard.type('xy');
    await machineCaughtUp(page);
    expect(await page.$$eval('.glyph[data-col="75"], .glyph[data-col="76"]', (all) => all.map((g) => g.textContent))).toEqual(['x', 'y']);
  });
});

describe('settings dialog', () => {
  it('offers its fields in order, filled from the settings', async () => {
    await showBottomPanel(page);
    await page.click('[data-act="settings"]');
    const dialog = await page.$eval('dialog', (d) => ({
      title: d.querySelector('h2')!.textContent,
      labels: [...d.querySelectorAll('.tw-field__label')].map((l) => l.textContent),
      typefaces: [...d.querySelectorAll<HTMLOptionElement>('select[name="typeface"] option')].map((o) => `${o.value}: ${o.text}`),
      modes: [...d.querySelectorAll<HTMLOptionElement>('select[name="printMode"] option')].map((o) => o.text),
      values: ['typeface', 'volume', 'seed', 'leftMargin', 'rightMargin'].map((n) => (d.querySelector(`[name="${n}"]`) as HTMLInputElement).value),
    }));
    expect(dialog).toEqual({
      title: 'Settings',
      labels: ['Typeface', 'Print mode ', 'Volume', 'Machine seed', 'Left margin', 'Right margin'],
      typefaces: [
        'courier-times: Pica + Times New Roman (Cyrillic)',
        'anonymous-pro: Machine (Anonymous Pro)',
        'courier-prime: Pica 1947 (Courier Prime, Latin)',
        'pt-mono: PT Mono (first web build)',
      ],
      modes: ['Hard (no delete)', 'Live (edit & delete)'],
      values: ['courier-times', '0.62', '1947', '10', '75'],
    });
  });

  it('applies an emptied seed as 0 on Close, and every strike takes that machine\u2019s imperfections', async () => {
    await showBottomPanel(page);
    await page.click('[data-act="settings"]');
    await page.fill('input[name="seed"]', '');
    await page.click('dialog button:has-text("Close")');
    // the dialog's close event, which applies the settings, is a task of its own after the click
    await expect.poll(async () => (await storedSettings(page)).seed).toBe(0);
    await page.mouse.move(W / 2, 300);
    await page.keyboard.type('a');
    await machineCaughtUp(page);
    const dx = await page.$eval('.glyph', (g) => (g as HTMLElement).dataset.dx);
    expect(dx).toBe(`${strikeJitter(0, 'a').dx.toFixed(3)}px`);
    expect(dx).not.toBe(`${strikeJitter(1947, 'a').dx.toFixed(3)}px`);
  });

  it('discards the changes when closed with Escape', async () => {
    await showBottomPanel(page);
    await page.click('[data-act="settings"]');
    await page.fill('input[name="leftMargin"]', '20');
    await page.keyboard.press('Escape');
    expect(await page.$eval('dialog', (d) => (d as HTMLDialogElement).open)).toBe(false);
    expect((await storedSettings(page)).leftMargin).toBeUndefined();
    await page.mouse.move(W / 2, 300);
    await page.keyboard.press('Enter');
    await page.keyboard.type('q');
    // the view takes the keys in its own time, later on a busy machine
    await expect.poll(() => page.evaluate(() => document.querySelector<HTMLElement>('.glyph')?.dataset.col ?? null)).toBe('10');
  });

  it('sets margins and a typeface on Close, measuring the page again', async () => {
    await showBottomPanel(page);
    await page.click('[data-act="settings"]');
    await page.selectOption('select[name="typeface"]', 'pt-mono');
    await page.fill('input[name="leftMargin"]', '15');
    await page.click('dialog button:has-text("Close")');
    await page.mouse.move(W / 2, 300);
    await page.keyboard.press('Enter');
    await page.keyboard.type('q');
    const glyph = () =>
      page.evaluate(() => {
        const shown = document.querySelector<HTMLElement>('.glyph');
        return shown ? { col: shown.dataset.col, font: getComputedStyle(shown).fontFamily } : null;
      });
    await expect.poll(glyph).toEqual({ col: '15', font: '"PT Mono", ui-monospace, monospace' });
    expect(await page.evaluate(() => document.documentElement.dataset.typeface)).toBe('pt-mono');
    expect(await page.$eval('.field-scale__stop--l', (s) => parseFloat((s as HTMLElement).style.left))).toBeCloseTo(40 + 15 * 11.6 - 7, 6);
    expect(await page.$$eval('.field-scale__tick', (all) => all.length)).toBe(83);
  });
});
