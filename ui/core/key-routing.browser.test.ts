// Key routing under real key presses in headless Chromium: focus, default actions,
// auto-repeat and editable content behave as only a real document makes them behave.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium, openFixture } from '../../tests/support/browser';
import type { KeyLab, RoutedKey } from './key-routing.fixture';

let browser: Browser;
let page: Page;

beforeAll(async () => {
  browser = await launchChromium();
  ({ page } = await openFixture(browser, 'ui/core/key-routing.fixture.ts', 'keyLab'));
});

afterAll(async () => {
  await browser?.close();
});

beforeEach(async () => {
  await page.evaluate(() => {
    const dialog = document.getElementById('settings') as HTMLDialogElement;
    if (dialog.open) dialog.close();
    for (const id of ['title', 'search', 'notes', 'seed']) (document.getElementById(id) as HTMLInputElement).value = '';
    (document.activeElement as HTMLElement | null)?.blur();
    const lab = (window as unknown as { keyLab: KeyLab }).keyLab;
    lab.bind();
    lab.reset();
  });
});

type Seen = Pick<RoutedKey, 'handler'> & Partial<Pick<RoutedKey, 'char' | 'down'>>;

async function routed(): Promise<Seen[]> {
  const all = await page.evaluate(() => (window as unknown as { keyLab: KeyLab }).keyLab.routed);
  return all.map(({ handler, char, down }) => ({ handler, ...(char !== undefined ? { char } : {}), ...(down !== undefined ? { down } : {}) }));
}

async function keydowns(): Promise<Array<{ key: string; prevented: boolean }>> {
  return page.evaluate(() => (window as unknown as { keyLab: KeyLab }).keyLab.keydowns);
}

async function bind(options: { active?: boolean; optional?: boolean }): Promise<void> {
  await page.evaluate((o) => {
    const lab = (window as unknown as { keyLab: KeyLab }).keyLab;
    lab.bind(o);
    lab.reset();
  }, options);
}

/** Dispatches a synthetic key-down on an element (or the body) and tells whether its default was prevented. */
async function dispatchKey(selector: string, init: KeyboardEventInit): Promise<boolean> {
  const request: { selector: string; init: Record<string, string | boolean> } = { selector, init: { ...init } as Record<string, string | boolean> };
  return page.evaluate((r) => {
    const target = document.querySelector(r.selector)!;
    const event = new KeyboardEvent('keydown', { ...r.init, bubbles: true, cancelable: true });
    return !target.dispatchEvent(event);
  }, request);
}

describe('machine keys outside text fields', () => {
  it.each<[string, Seen[]]>([
    ['a', [{ handler: 'onPrintable', char: 'a' }]],
    ['Space', [{ handler: 'onPrintable', char: ' ' }]],
    ['Digit7', [{ handler: 'onPrintable', char: '7' }]],
    ['Enter', [{ handler: 'onEnter' }]],
    ['Backspace', [{ handler: 'onBackspace' }]],
    ['Delete', [{ handler: 'onDelete' }]],
    ['ArrowLeft', [{ handler: 'onArrowLeft' }]],
    ['ArrowRight', [{ handler: 'onArrowRight' }]],
    ['ArrowUp', [{ handler: 'onArrowUp' }]],
    ['ArrowDown', [{ handler: 'onArrowDown' }]],
    ['Tab', [{ handler: 'onMarginRelease' }]],
    ['Alt+m', [{ handler: 'onMarginRelease' }]],
    ['Alt+Shift+M', [{ handler: 'onShift', down: true }, { handler: 'onMarginRelease' }, { handler: 'onShift', down: false }]],
    ['Shift+A', [{ handler: 'onShift', down: true }, { handler: 'onPrintable', char: 'A' }, { handler: 'onShift', down: false }]],
    ['Control+Alt+e', [{ handler: 'onPrintable', char: 'e' }]],
  ])('%s is routed and its default prevented', async (keys, expected) => {
    await page.focus('#plain-button');
    await page.keyboard.press(keys);
    expect(await routed()).toEqual(expected);
    const last = (await keydowns()).at(-1)!;
    expect(last.prevented).toBe(true);
    expect(await page.evaluate(() => (window as unknown as { keyLab: KeyLab }).keyLab.clicks)).toBe(0);
  });

  it.each(['Control+c', 'Meta+v', 'F5', 'Escape', 'Control+s'])('%s is not a machine key and keeps its default', async (keys) => {
    await page.keyboard.press(keys);
    expect(await routed()).toEqual([]);
    expect((await keydowns()).some((k) => k.prevented)).toBe(false);
  });

  it.each<[string, KeyboardEventInit, Seen[], boolean]>([
    ['an AltGr character', { key: '€', ctrlKey: true, altKey: true }, [{ handler: 'onPrintable', char: '€' }], true],
    ['a Cyrillic letter', { key: 'ж' }, [{ handler: 'onPrintable', char: 'ж' }], true],
    ['Alt+M on a Cyrillic layout', { key: 'ь', code: 'KeyM', altKey: true }, [{ handler: 'onMarginRelease' }], true],
    ['AltGr on the M key', { key: 'µ', code: 'KeyM', altKey: true, ctrlKey: true }, [{ handler: 'onPrintable', char: 'µ' }], true],
    ['a character beyond the Basic Multilingual Plane', { key: '😀' }, [], false],
    ['a dead key', { key: 'Dead' }, [], false],
    ['an auto-repeated letter', { key: 'a', repeat: true }, [], false],
  ])('%s', async (_name, init, expected, prevented) => {
    expect(await dispatchKey('body', init)).toBe(prevented);
    expect(await routed()).toEqual(expected);
  });

  it('passes the key event with its time stamp', async () => {
    await page.keyboard.press('k');
    const [event] = await page.evaluate(() => (window as unknown as { keyLab: KeyLab }).keyLab.routed);
    expect(event!.timeStamp).toBeGreaterThan(0);
  });
});

describe('held keys', () => {
  it.each<[string, Seen[]]>([
    ['a', [{ handler: 'onPrintable', char: 'a' }]],
    ['Backspace', Array(3).fill({ handler: 'onBackspace' })],
    ['Enter', Array(3).fill({ handler: 'onEnter' })],
    ['Shift', [{ handler: 'onShift', down: true }, { handler: 'onShift', down: false }]],
  ])('holding %s', async (key, expected) => {
    await page.keyboard.down(key);
    await page.keyboard.down(key);
    await page.keyboard.down(key);
    await page.keyboard.up(key);
    expect(await routed()).toEqual(expected);
  });

  it('a repeated letter keeps its default action', async () => {
    await page.keyboard.down('a');
    await page.keyboard.down('a');
    await page.keyboard.up('a');
    expect(await keydowns()).toEqual([
      { key: 'a', prevented: true },
      { key: 'a', prevented: false },
    ]);
  });
});

describe('places where the writer types text', () => {
  it.each([
    ['a title field', '#title'],
    ['a search box', '#search'],
    ['a text area', '#notes'],
    ['an editable note', '#note'],
    ['plain-text editable content', '#plain-editable'],
  ])('typing into %s never reaches the machine', async (_name, selector) => {
    await page.focus(selector);
    await page.keyboard.type('ab c');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Alt+m');
    expect(await routed()).toEqual([]);
    expect((await keydowns()).some((k) => k.prevented)).toBe(false);
  });

  it('a message box over the screen keeps the Enter and the Tab that work its buttons; letters typed meanwhile still strike', async () => {
    expect(await dispatchKey('#message-ok', { key: 'Enter' })).toBe(false);
    expect(await dispatchKey('#message-ok', { key: 'Tab' })).toBe(false);
    expect(await routed()).toEqual([]);
    expect(await dispatchKey('#message-ok', { key: 'a' })).toBe(true);
    expect(await routed()).toEqual([{ handler: 'onPrintable', char: 'a' }]);
  });

  it('a title field receives what is typed', async () => {
    await page.focus('#title');
    await page.keyboard.type('Chapter 1');
    await page.keyboard.press('Backspace');
    expect(await page.inputValue('#title')).toBe('Chapter ');
  });

  it('Tab in a field moves the focus as usual', async () => {
    await page.focus('#title');
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('search');
    expect(await routed()).toEqual([]);
  });

  it('Tab in the settings dialog moves the focus and reaches nothing', async () => {
    await page.evaluate(() => (document.getElementById('settings') as HTMLDialogElement).showModal());
    await page.focus('#dialog-close');
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('seed');
    await page.keyboard.type('42');
    expect(await page.inputValue('#seed')).toBe('42');
    expect(await routed()).toEqual([]);
  });

  it.each([
    ['a select', '#typeface'],
    ['the print-mode toggle', '#print-mode'],
    ['inside the print-mode toggle', '#print-mode-label'],
    ['inside an editable note', '#note-paragraph'],
  ])('keys on %s keep their default', async (_name, selector) => {
    for (const key of ['a', 'Enter', 'Tab', 'Backspace', ' ']) {
      expect(await dispatchKey(selector, { key })).toBe(false);
    }
    expect(await routed()).toEqual([]);
  });

  it('releasing Shift inside a text field still reaches the machine', async () => {
    await page.focus('#plain-button');
    await page.keyboard.down('Shift');
    await page.focus('#title');
    await page.keyboard.up('Shift');
    expect(await routed()).toEqual([
      { handler: 'onShift', down: true },
      { handler: 'onShift', down: false },
    ]);
  });

  it('pressing Shift inside a text field does not', async () => {
    await page.focus('#title');
    await page.keyboard.down('Shift');
    expect(await routed()).toEqual([]);
    await page.keyboard.up('Shift');
  });
});

describe('platen knob and other screens', () => {
  it.each(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'])('%s on the focused knob goes to the knob', async (key) => {
    await page.focus('#knob');
    await page.keyboard.press(key);
    expect(await routed()).toEqual([]);
    expect(await keydowns()).toEqual([{ key, prevented: false }]);
  });

  it('an arrow on something inside the knob goes to the knob too', async () => {
    expect(await dispatchKey('#knob-grip', { key: 'ArrowUp' })).toBe(false);
    expect(await routed()).toEqual([]);
  });

  it('other keys on the knob still strike', async () => {
    await page.focus('#knob');
    await page.keyboard.press('x');
    expect(await routed()).toEqual([{ handler: 'onPrintable', char: 'x' }]);
  });

  // Off the typewriter the keys are the page's: Tab moves the focus, Enter and Space press buttons.
  it.each(['Delete', 'ArrowLeft', 'ArrowDown', 'Enter', 'Backspace', 'Tab', 'q', ' '])('off the typewriter screen %j reaches no handler and keeps its default', async (key) => {
    await bind({ active: false });
    await page.keyboard.press(key === ' ' ? 'Space' : key);
    expect(await routed()).toEqual([]);
    expect((await keydowns()).at(-1)).toEqual({ key, prevented: false });
  });

  it.each<[string, boolean]>([
    ['Delete', false],
    ['ArrowRight', false],
    ['Tab', true],
    ['Shift', false],
  ])('without its handler %s: default prevented = %s', async (key, prevented) => {
    await bind({ optional: false });
    await page.keyboard.press(key);
    expect(await routed()).toEqual([]);
    expect((await keydowns()).at(0)).toEqual({ key, prevented });
  });

  it('unbinding removes both listeners', async () => {
    await page.evaluate(() => (window as unknown as { keyLab: KeyLab }).keyLab.unbind());
    await page.keyboard.down('Shift');
    await page.keyboard.press('a');
    await page.keyboard.up('Shift');
    await page.keyboard.press('Enter');
    expect(await routed()).toEqual([]);
  });
});
