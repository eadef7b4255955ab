// The two panels that slide over the machine: the top bar (book, words, status) and
// the bottom deck of machine controls. Controls are found by their action name; their
// look is recomputed from the engine and the settings by `renderPanelState`.
import type { LineSpacing, PrintMode, RibbonColor } from '../../core';
import { canZoomIn, canZoomOut } from '../../machine';

export const PRINT_MODE_TIPS: Record<PrintMode, string> = {
  hard: 'Hard: a real typewriter. No delete \u2014 only overstrike.',
  live: 'Live: the same machine, but you can move the caret and delete text.',
};
export const CORRECTION_UNAVAILABLE_TIP = 'Not available in Live mode';

export const SPACING_OPTIONS: { value: LineSpacing; label: string }[] = [
  { value: 1, label: '1' },
  { value: 1.5, label: '1\u00bd' },
  { value: 2, label: '2' },
];
export const RIBBON_OPTIONS: RibbonColor[] = ['black', 'red', 'correction'];

function el<K extends keyof HTMLElementTagNameMap>(tag: K, className = '', text?: string): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  if (className) element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

function button(act: string, text: string, className = 'tw-btn'): HTMLButtonElement {
  const b = el('button', className, text);
  b.type = 'button';
  b.dataset.act = act;
  return b;
}

function keyCap(text: string): HTMLElement {
  return el('kbd', 'tw-key', text);
}

function group(label: string | null, ...controls: HTMLElement[]): HTMLElement {
  const g = el('div', 'tw-group');
  if (label !== null) g.append(el('div', 'tw-group__label', label));
  const row = el('div', 'tw-group__row');
  row.append(...controls);
  g.append(row);
  return g;
}

export interface PanelElements {
  top: HTMLElement;
  bottom: HTMLElement;
  bookName: HTMLElement;
  crumbs: HTMLElement;
  wordCount: HTMLElement;
  status: HTMLElement;
  hint: HTMLElement;
}

export function buildTopPanel(): Pick<PanelElements, 'top' | 'bookName' | 'crumbs' | 'wordCount' | 'status'> & { right: HTMLElement } {
  const top = el('header', 'tw-panel tw-panel--top');
  top.setAttribute('aria-label', 'typewriter panel');
  const left = el('div', 'tw-top__left');
  const back = button('leave', '', 'tw-back');
  back.append(el('span', 'tw-back__arrow', '\u2190'), document.createTextNode(' Set manuscript aside'));
  left.append(back);
  const centre = el('div', 'tw-top__centre');
  const bookName = el('span', 'tw-top__book');
  const crumbs = el('span', 'tw-top__crumbs');
  centre.append(bookName, crumbs);
  const right = el('div', 'tw-top__right');
  const counter = el('span', 'tw-words');
  const wordCount = el('b', 'tw-words__n', '0');
  counter.append(wordCount, document.createTextNode(' words this session'));
  const status = el('span', 'tw-status');
  status.hidden = true;
  status.setAttribute('role', 'status');
  const escNote = el('span', 'tw-esc');
  escNote.append(keyCap('Esc'), document.createTextNode(' panel'));
  right.append(counter, status, escNote);
  top.append(left, centre, right);
  return { top, bookName, crumbs, wordCount, status, right };
}

export function buildPrintModeToggle(): HTMLButtonElement {
  const toggle = button('print-mode', '', 'tw-mode');
  toggle.append(el('span', 'tw-mode__hard', 'Hard'), el('span', 'tw-mode__dot tw-mode__dot--hard'), el('span', 'tw-mode__dot tw-mode__dot--live'), el('span', 'tw-mode__live', 'Live'));
  return toggle;
}

export function buildBottomPanel(): HTMLElement {
  const bottom = el('footer', 'tw-panel tw-panel--bottom');
  bottom.setAttribute('aria-label', 'typewriter settings');

  const zoomOut = button('zoom-out', '\u2212', 'tw-round');
  zoomOut.setAttribute('aria-label', 'Lean back');
  zoomOut.title = 'Lean back';
  const zoomIn = button('zoom-in', '+', 'tw-round');
  zoomIn.setAttribute('aria-label', 'Lean in');
  zoomIn.title = 'Lean in';

  const lever = el('div', 'tw-lever');
  lever.dataset.act = 'spacing-lever';
  lever.setAttribute('role', 'radiogroup');
  lever.setAttribute('aria-label', 'Spacing');
  for (const option of SPACING_OPTIONS) {
    const b = button('spacing', option.label, 'tw-lever__opt');
    b.dataset.value = String(option.value);
    b.setAttribute('role', 'radio');
    lever.append(b);
  }

  const ribbons = RIBBON_OPTIONS.map((color) => {
    const b = button('ribbon', '', 'tw-ribbon');
    b.dataset.color = color;
    b.append(el('span', 'tw-ribbon__swatch'), el('span', 'tw-ribbon__caption', color));
    return b;
  });

  const release = button('margin-release', 'Release ');
  release.append(keyCap('Tab'));

  const sound = button('sound-toggle', '', 'tw-switch');
  sound.setAttribute('role', 'switch');
  sound.setAttribute('aria-label', 'Sound');
  sound.append(el('span', 'tw-switch__track'));
  const soundLabel = el('span', 'tw-switch__label', 'on');

  bottom.append(
    group('View', zoomOut, zoomIn),
    group('Paper', button('insert', 'Insert'), button('eject', 'Eject')),
    group('Spacing', lever),
    group('Ribbon', ...ribbons),
    group('Margin', release),
    group('Sound', sound, soundLabel),
    buildExportGroup(),
    group(null, button('settings', 'Settings')),
  );
  return bottom;
}

export const EXPORT_MENU_ID = 'tw-export-menu';

function exportItem(act: string, text: string, suffix: string): HTMLButtonElement {
  const item = button(act, text, 'tw-export__item');
  item.setAttribute('role', 'menuitem');
  item.tabIndex = -1;
  item.append(el('span', 'tw-export__suffix', suffix));
  return item;
}

/** "PNG · TXT": the sheet in the machine as a picture or as text, from a small menu above the button. */
function buildExportGroup(): HTMLElement {
  const opener = button('export-menu', 'PNG \u00b7 TXT');
  opener.setAttribute('aria-haspopup', 'menu');
  opener.setAttribute('aria-expanded', 'false');
  opener.setAttribute('aria-controls', EXPORT_MENU_ID);
  const menu = el('div', 'tw-export__menu');
  menu.id = EXPORT_MENU_ID;
  menu.setAttribute('role', 'menu');
  menu.setAttribute('aria-label', 'Export');
  menu.hidden = true;
  menu.append(exportItem('export-png', 'Sheet snapshot', 'PNG'), exportItem('export-txt', 'Sheet text', 'TXT'));
  const wrap = el('div', 'tw-export');
  wrap.append(opener, menu);
  return group('Export', wrap);
}

/** The "Print" group goes first on the bottom panel. */
export function addPrintGroup(bottom: HTMLElement, toggle: HTMLButtonElement): void {
  bottom.prepend(group('Print', toggle));
}

export function buildFirstRunHint(): HTMLElement {
  const hint = el('div', 'tw-hint');
  hint.append(keyCap('Esc'), document.createTextNode(' panel'));
  return hint;
}

export interface PanelState {
  printMode: PrintMode;
  zoom: number;
  lineSpacing: number;
  ribbonColor: RibbonColor;
  soundOn: boolean;
  ribbonSelectable(color: RibbonColor): boolean;
}

export function renderPrintModeToggle(toggle: HTMLElement, mode: PrintMode): void {
  toggle.title = PRINT_MODE_TIPS[mode];
  toggle.setAttribute('aria-pressed', String(mode === 'live'));
  toggle.dataset.mode = mode;
}

export function renderPanelState(bottom: HTMLElement, state: PanelState): void {
  const toggle = bottom.querySelector<HTMLElement>('[data-act="print-mode"]');
  if (toggle) renderPrintModeToggle(toggle, state.printMode);

  bottom.querySelector<HTMLButtonElement>('[data-act="zoom-in"]')!.disabled = !canZoomIn(state.zoom);
  bottom.querySelector<HTMLButtonElement>('[data-act="zoom-out"]')!.disabled = !canZoomOut(state.zoom);

  for (const option of bottom.querySelectorAll<HTMLButtonElement>('[data-act="spacing"]')) {
    const selected = option.dataset.value === String(state.lineSpacing);
    option.classList.toggle('is-selected', selected);
    option.setAttribute('aria-checked', String(selected));
  }

  for (const ribbon of bottom.querySelectorAll<HTMLButtonElement>('[data-act="ribbon"]')) {
    const color = ribbon.dataset.color as RibbonColor;
    const available = state.ribbonSelectable(color);
    ribbon.classList.toggle('is-selected', color === state.ribbonColor);
    ribbon.setAttribute('aria-pressed', String(color === state.ribbonColor));
    ribbon.disabled = !available;
    ribbon.classList.toggle('is-unavailable', !available);
    ribbon.setAttribute('aria-disabled', String(!available));
    if (available) ribbon.removeAttribute('title');
    else ribbon.title = CORRECTION_UNAVAILABLE_TIP;
  }

  const sound = bottom.querySelector<HTMLElement>('[data-act="sound-toggle"]')!;
  sound.setAttribute('aria-checked', String(state.soundOn));
  const label = sound.parentElement?.querySelector('.tw-switch__label');
  if (label) label.textContent = state.soundOn ? 'on' : 'off';
}
