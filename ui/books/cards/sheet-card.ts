// The card that stands for one sheet or a stack of sheets on the desk, in the structure,
// in Unsorted and in Cut. A stack shows every sheet as a layer, each a little further
// right, lower and turned, the first at the back.
import { appendCardFormatGroup, cardMenuItem, onCardMenuRequest, openCardMenu } from './card-menu';
import type { ExportFormat } from './export-formats';

export const CARD_WIDTH = 123;
export const CARD_HEIGHT = 174;
// How far each later sheet of a stack lies from the one under it, and how it is turned.
const LAYER_DX = 10;
const LAYER_DY = 6;
const LAYER_TURN_START = -0.6;
const LAYER_TURN_STEP = 0.35;

export interface SheetCardCallbacks {
  onOpenSheet(sheetId: string): void;
  onUnstack?(stackId: string, sheetIds: string[]): void;
  onCutSheets?(sheetIds: string[]): void;
  onExportSheets?(sheetIds: string[], format: ExportFormat): void;
  /** "Earlier versions…" of the card's sheets. */
  onEarlierVersions?(sheetIds: string[]): void;
  /** The keyboard's way to drop the card onto the one after it: the two become one stack. */
  onGlueToNext?(): void;
}

export const EARLIER_VERSIONS = 'Earlier versions\u2026';
export const GLUE_TO_NEXT = 'Glue onto the next card';

export interface SheetCardOptions {
  sheetIds: readonly string[];
  stackId: string | null;
  callbacks: SheetCardCallbacks;
  /** The view's own classes for a single card, a stack card and a preview box. */
  singleClass?: string;
  stackClass?: string;
  previewClass?: string;
  /** Fills a preview box for one sheet, when its record has loaded (see `fillPreview`). */
  loadPreview(sheetId: string, box: HTMLElement): void;
  width?: number;
  height?: number;
}

export function stackCardSize(count: number, width = CARD_WIDTH, height = CARD_HEIGHT): { width: number; height: number } {
  const extra = Math.max(0, count - 1);
  return { width: width + extra * LAYER_DX, height: height + extra * LAYER_DY };
}

/** The turn of layer i of a stack, in degrees. */
export function stackLayerTurn(index: number): number {
  // Rounded so that 0.1 stays 0.1 and not 0.09999999999999998 in the style.
  return Math.round((LAYER_TURN_START + LAYER_TURN_STEP * index) * 1e4) / 1e4;
}

function withClasses(element: HTMLElement, base: string, extra: string | undefined): void {
  element.className = extra ? `${base} ${extra}` : base;
}

function previewBox(options: SheetCardOptions, sheetId: string): HTMLElement {
  const box = document.createElement('div');
  withClasses(box, 'sheet-card__preview is-pending', options.previewClass);
  box.textContent = '\u2026';
  options.loadPreview(sheetId, box);
  return box;
}

/** The sheet ids a card stands for, in order, as the card carries them. */
export function cardSheetIds(card: HTMLElement): string[] {
  const many = card.dataset.sheetIds;
  if (many) return many.split(' ');
  return card.dataset.sheetId ? [card.dataset.sheetId] : [];
}

export function sheetCard(options: SheetCardOptions): HTMLElement {
  const ids = [...options.sheetIds];
  const width = options.width ?? CARD_WIDTH;
  const height = options.height ?? CARD_HEIGHT;
  const card = document.createElement('div');
  card.tabIndex = 0;
  // a card moved by keys is drawn anew where it lands: the render gives it the focus back
  if (ids[0] !== undefined) card.dataset.focusKey = `sheet-card-${ids[0]}`;
  const asStack = options.stackId !== null && ids.length >= 2;
  if (!asStack) {
    withClasses(card, 'sheet-card sheet-card--single', options.singleClass);
    if (ids[0] !== undefined) card.dataset.sheetId = ids[0];
    card.style.width = `${width}px`;
    card.style.height = `${height}px`;
    card.setAttribute('aria-label', 'Sheet');
    // A paper that holds no sheet still shows as a sheet, waiting with its "…".
    card.append(ids[0] !== undefined ? previewBox(options, ids[0]) : previewBox({ ...options, loadPreview: () => {} }, ''));
  } else {
    withClasses(card, 'sheet-card sheet-card--stack', options.stackClass);
    card.dataset.sheetId = ids[0]!;
    card.dataset.sheetIds = ids.join(' ');
    card.dataset.stackId = options.stackId!;
    const size = stackCardSize(ids.length, width, height);
    card.style.width = `${size.width}px`;
    card.style.height = `${size.height}px`;
    card.setAttribute('aria-label', `Stack of ${ids.length} sheets`);
    ids.forEach((id, i) => {
      const layer = document.createElement('div');
      layer.className = 'sheet-card__layer';
      layer.dataset.sheetId = id;
      layer.style.width = `${width}px`;
      layer.style.height = `${height}px`;
      layer.style.transform = `translate(${i * LAYER_DX}px, ${i * LAYER_DY}px) rotate(${stackLayerTurn(i)}deg)`;
      layer.append(previewBox(options, id));
      card.append(layer);
    });
  }
  const open = () => {
    if (ids[0] !== undefined) options.callbacks.onOpenSheet(ids[0]);
  };
  card.addEventListener('dblclick', open);
  card.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && event.target === card) {
      event.preventDefault();
      open();
    }
  });
  sheetStackMenu(card, ids, options.stackId, options.callbacks);
  return card;
}

/**
 * The card's context menu: "Unstack", the "Save" formats, "Earlier versions…" and "Move
 * to cut", each only when the card can offer it. A card with nothing to offer gets no menu.
 */
export function sheetStackMenu(
  card: HTMLElement,
  sheetIds: readonly string[],
  stackId: string | null,
  callbacks: Omit<SheetCardCallbacks, 'onOpenSheet'>,
): void {
  const ids = [...sheetIds];
  const { onUnstack, onExportSheets, onCutSheets, onEarlierVersions, onGlueToNext } = callbacks;
  const canUnstack = stackId !== null && ids.length >= 2 && onUnstack !== undefined;
  const canExport = onExportSheets !== undefined && ids.length >= 1;
  const canCut = onCutSheets !== undefined && ids.length >= 1;
  const canLookBack = onEarlierVersions !== undefined && ids.length >= 1;
  if (!canUnstack && !canExport && !canCut && !canLookBack && !onGlueToNext) return;
  card.setAttribute('aria-haspopup', 'menu');
  onCardMenuRequest(card, (place) => {
    openCardMenu(place, ids.length > 1 ? 'Stack' : 'Sheet', (menu) => {
      if (canUnstack) menu.append(cardMenuItem('Unstack', () => onUnstack!(stackId!, [...ids])));
      if (onGlueToNext) menu.append(cardMenuItem(GLUE_TO_NEXT, () => onGlueToNext()));
      if (canExport) appendCardFormatGroup(menu, (format) => onExportSheets!([...ids], format));
      if (canLookBack) menu.append(cardMenuItem(EARLIER_VERSIONS, () => onEarlierVersions!([...ids])));
      if (canCut) menu.append(cardMenuItem('Move to cut', () => onCutSheets!([...ids]), 'card-menu__item--warning'));
    });
  });
}
