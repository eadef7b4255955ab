// The desk: a large surface on which the book's note cards and papers lie where the
// writer put them, slightly turned, tied together by red threads. The view draws the open
// book's desk as it finds it and reports every change (positions, texts, tags, colours,
// threads) as the new desk with `onDeskPersist`; glue, cut and new sheets go through the
// callbacks.
import {
  addDeskItem,
  bestStackTarget,
  changeDeskItem,
  deskItemSize,
  deskSheetIds,
  findFreeSpot,
  newPaper,
  newSticker,
  normalizeLink,
  removeLink,
  addLink,
  sheetRecordText,
  withRotation,
  type Box,
  type Desk,
  type DeskItem,
  type DeskLink,
  type DeskSide,
} from '../../model';
import { addMenu, el, onCardMenuRequest, sheetCard, sheetPreviewLoader, stackCardSize, type PreviewLoader } from '../cards';
import { replaceViewCleanup } from '../elements';
import type { BookScreenProps } from '../shared';
import { deskExtent, facingSides, findLinkTarget, portPoint, scrollToShow, uprightBox, type LinkTarget, type Point } from './geometry';
import { openStickerMenu, type ThreadChoice } from './sticker-menu';
import { rubberPath, threadLayer, type ThreadLayer } from './threads';

export const DESK_HINT_START = 'Edge dots: drag a thread to another object. Line: click to select, ';
export const DESK_HINT_END = ' or right-click to remove.';
export const NOTE_HEADER = 'Note\u2026';
const PREVIEW_CHARS = 120;
const NEW_ITEM_OFFSET = 28;
const SCROLL_MARGIN = 48;
const SIDES: readonly DeskSide[] = ['n', 'e', 's', 'w'];

const ADD_ITEMS = [
  { action: 'paper', label: 'Sheet' },
  { action: 'sticker', label: 'Card' },
] as const;


const finite = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** An item as the desk draws it: a number for every coordinate and a turn from its id when it has none. */
function drawable(item: DeskItem): DeskItem {
  const turned = withRotation(item);
  if (Number.isFinite(turned.x) && Number.isFinite(turned.y) && Number.isFinite(turned.rotation)) return turned;
  // a damaged position is drawn at the origin and is written back only when the writer moves the item
  return { ...turned, x: finite(turned.x), y: finite(turned.y), rotation: finite(turned.rotation) };
}

interface DeskContext {
  props: BookScreenProps;
  viewport: HTMLElement;
  canvas: HTMLElement;
  itemsLayer: HTMLElement;
  threads: ThreadLayer;
  previews: PreviewLoader;
  /** The element of every item drawn, by id. */
  elements: Map<string, HTMLElement>;
  selectedLink: string | null;
  linking: { sourceId: string; side: DeskSide; target: LinkTarget | null } | null;
  /** The item being dragged and where it is now; the desk learns the place when the item is let go. */
  moving: { id: string; x: number; y: number } | null;
}

/** The desk as the open book holds it now. */
const desk = (ctx: DeskContext): Desk => ctx.props.book.desk;
/** Hands the changed desk to the book, which holds it from now on and saves it. */
const persist = (ctx: DeskContext, next: Desk = desk(ctx)): void => ctx.props.callbacks.onDeskPersist(next);
const itemOf = (ctx: DeskContext, id: string): DeskItem | undefined => desk(ctx).items.find((item) => item.id === id);

function itemMap(ctx: DeskContext): Map<string, DeskItem> {
  const moving = ctx.moving;
  return new Map(desk(ctx).items.map((item) => [item.id, drawable(moving?.id === item.id ? { ...item, x: moving.x, y: moving.y } : item)]));
}

function place(element: HTMLElement, item: DeskItem): void {
  element.style.transform = `translate(${item.x}px, ${item.y}px) rotate(${item.rotation}deg)`;
}

function resizeCanvas(ctx: DeskContext): void {
  const extent = deskExtent([...itemMap(ctx).values()]);
  const width = Math.max(Math.max(320, ctx.viewport.clientWidth), extent.width);
  const height = Math.max(Math.max(240, ctx.viewport.clientHeight), extent.height);
  ctx.canvas.style.width = `${width}px`;
  ctx.canvas.style.height = `${height}px`;
  ctx.threads.setSize(width, height);
}

function links(ctx: DeskContext): DeskLink[] {
  const items = desk(ctx).items;
  return desk(ctx).links.map((link) => normalizeLink(link, items));
}

function redrawThreads(ctx: DeskContext): void {
  ctx.threads.drawAll(links(ctx), itemMap(ctx), ctx.selectedLink);
}

/** The size the item takes on screen: a stack card is larger than a single sheet. */
function shownSize(item: DeskItem): { width: number; height: number } {
  if (item.kind !== 'paper') return deskItemSize(item.kind);
  const ids = deskSheetIds(item);
  return ids.length > 1 ? stackCardSize(ids.length) : deskItemSize('paper');
}

function shownBox(item: DeskItem): Box {
  const size = shownSize(item);
  return uprightBox(item.x, item.y, size.width, size.height, item.rotation);
}

function ports(item: DeskItem): HTMLElement[] {
  const { width, height } = deskItemSize(item.kind);
  return SIDES.map((side) => {
    const port = el('span', 'desk-port');
    port.dataset.side = side;
    const point = portPoint({ kind: item.kind, x: 0, y: 0 }, side);
    port.style.left = `${point.x}px`;
    port.style.top = `${point.y}px`;
    port.dataset.box = `${width}x${height}`;
    return port;
  });
}

function stickerBody(ctx: DeskContext, item: DeskItem, element: HTMLElement): void {
  const current = (): DeskItem => itemOf(ctx, item.id) ?? item;
  element.style.setProperty('--sticker', item.color);
  const header = el('div', 'desk-sticker__header', NOTE_HEADER);
  const text = el('div', 'desk-sticker__text', item.text);
  element.append(header, text);

  const endEditing = (): void => {
    if (text.contentEditable !== 'plaintext-only' && text.contentEditable !== 'true') return;
    text.contentEditable = 'false';
    element.classList.remove('is-editing');
    persist(ctx, changeDeskItem(desk(ctx), item.id, { text: text.innerText.replace(/\n$/, '') }));
  };
  const startEditing = (): void => {
    text.contentEditable = 'plaintext-only';
    if (text.contentEditable !== 'plaintext-only') text.contentEditable = 'true';
    element.classList.add('is-editing');
    text.focus();
    const range = document.createRange();
    range.selectNodeContents(text);
    range.collapse(false);
    const selection = getSelection();
    selection?.removeAllRanges();
    selection?.addRange(range);
  };
  element.addEventListener('dblclick', (event) => {
    if ((event.target as Element).closest('.desk-port')) return;
    startEditing();
  });
  text.addEventListener('blur', endEditing);
  text.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      text.blur();
    }
  });
  element.addEventListener('keydown', (event) => {
    if (event.target === element && event.key === 'Enter') {
      event.preventDefault();
      startEditing();
    }
  });
  onCardMenuRequest(element, (at) => {
    openStickerMenu(at, current(), ctx.props.book.structure, {
      changed: (change) => {
        persist(ctx, changeDeskItem(desk(ctx), item.id, change));
        element.style.setProperty('--sticker', current().color);
        text.textContent = current().text;
        redrawThreads(ctx);
      },
      onExport: (format) => ctx.props.callbacks.onExportNote(item.id, format),
      onCut: () => ctx.props.callbacks.onCutDeskItem(item.id),
      threadChoices: () => threadChoices(ctx, item.id),
      onTie: (otherId) => {
        const from = itemOf(ctx, item.id);
        const to = itemOf(ctx, otherId);
        if (!from || !to) return;
        const { fromSide, toSide } = facingSides(drawable(from), drawable(to));
        persist(ctx, { ...desk(ctx), links: addLink(desk(ctx), item.id, otherId, fromSide, toSide).links });
        redrawThreads(ctx);
      },
      onUntie: (otherId) => {
        for (const link of desk(ctx).links.filter((l) => ties(l, item.id, otherId))) removeThread(ctx, link.id);
      },
    });
  });
}

const ties = (link: DeskLink, a: string, b: string): boolean => (link.fromId === a && link.toId === b) || (link.fromId === b && link.toId === a);

/** Every other item of the desk by what the writer sees on it: a note's words, a sheet's first line. */
function threadChoices(ctx: DeskContext, noteId: string): ThreadChoice[] {
  const words = (text: string): string => text.replace(/\s+/g, ' ').trim().slice(0, 40) || '\u2026';
  return desk(ctx)
    .items.filter((other) => other.id !== noteId)
    .map((other) => ({
      id: other.id,
      label: other.kind === 'sticker' ? `Note: ${words(other.text)}` : `Sheet: ${words(ctx.elements.get(other.id)?.textContent ?? '')}`,
      tied: desk(ctx).links.some((link) => ties(link, noteId, other.id)),
    }));
}

function paperBody(ctx: DeskContext, item: DeskItem, element: HTMLElement): void {
  const { callbacks } = ctx.props;
  const ids = deskSheetIds(item);
  if (ids.length === 0) {
    element.append(el('div', 'desk-paper__empty', '\u2026'));
    element.addEventListener('dblclick', () => callbacks.onDeskOpenPaper(item.id));
    return;
  }
  const stackId = ids.length > 1 ? callbacks.getSheetStackId(ids[0]!) : null;
  const card = sheetCard({
    sheetIds: stackId === null ? ids.slice(0, 1) : ids,
    stackId,
    singleClass: 'desk-card',
    stackClass: 'desk-card desk-card--stack',
    previewClass: 'desk-card__preview',
    loadPreview: (sheetId, box) => ctx.previews.load(sheetId, box),
    callbacks: {
      onOpenSheet: () => callbacks.onDeskOpenPaper(item.id),
      onUnstack: (id, sheetIds) => callbacks.onUnstackSheets(id, sheetIds),
      onCutSheets: (sheetIds) => callbacks.onCutSheets(sheetIds, 'Desk'),
      onExportSheets: (sheetIds, format) => callbacks.onExportSheets(sheetIds, format),
      onEarlierVersions: (ids) => callbacks.onEarlierVersions(ids),
    },
  });
  // the item is what the keyboard reaches; the card inside it is not a second stop
  card.tabIndex = -1;
  element.append(card);
  const size = shownSize({ ...item, sheetIds: stackId === null ? undefined : ids });
  element.style.width = `${size.width}px`;
  element.style.height = `${size.height}px`;
  element.addEventListener('keydown', (event) => {
    if (event.target === element && event.key === 'Enter') {
      event.preventDefault();
      callbacks.onDeskOpenPaper(item.id);
    } else if (event.target === element && (event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey))) {
      event.preventDefault();
      const box = element.getBoundingClientRect();
      card.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 12, clientY: box.top + 12, button: 2 }));
    }
  });
}

function drawItem(ctx: DeskContext, stored: DeskItem): HTMLElement {
  const item = drawable(stored);
  const element = el('div', `desk-item desk-item--${item.kind === 'paper' ? 'paper' : 'sticker'}`);
  element.dataset.itemId = item.id;
  element.tabIndex = 0;
  const size = deskItemSize(item.kind);
  element.style.width = `${size.width}px`;
  element.style.height = `${size.height}px`;
  element.setAttribute('aria-label', item.kind === 'paper' ? (deskSheetIds(item).length > 1 ? 'Stack' : 'Sheet') : 'Note');
  place(element, item);
  // the record stays as it was read: unknown keys and damaged fields go back to disk untouched
  if (item.kind === 'paper') paperBody(ctx, stored, element);
  else stickerBody(ctx, stored, element);
  element.append(...ports(item));
  element.dataset.focusKey = `desk-item-${item.id}`;
  moveItemByKeys(ctx, stored, element);
  ctx.elements.set(item.id, element);
  return element;
}

const ARROW_STEPS: Readonly<Record<string, Point>> = { ArrowLeft: { x: -1, y: 0 }, ArrowRight: { x: 1, y: 0 }, ArrowUp: { x: 0, y: -1 }, ArrowDown: { x: 0, y: 1 } };
/** How far one press of an arrow moves a focused item; with Shift, five times as far. */
const KEY_STEP = 10;

/** The keyboard's way to drag an item across the desk: the arrows move the focused item. */
function moveItemByKeys(ctx: DeskContext, stored: DeskItem, element: HTMLElement): void {
  element.addEventListener('keydown', (event) => {
    const step = ARROW_STEPS[event.key];
    if (event.target !== element || !step || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    event.stopPropagation();
    const item = itemOf(ctx, stored.id);
    if (!item) return;
    const now = drawable(item);
    const distance = event.shiftKey ? KEY_STEP * 5 : KEY_STEP;
    const x = Math.max(0, now.x + step.x * distance);
    const y = Math.max(0, now.y + step.y * distance);
    if (x === now.x && y === now.y) return;
    element.style.transform = `translate(${x}px, ${y}px) rotate(${now.rotation}deg)`;
    persist(ctx, changeDeskItem(desk(ctx), stored.id, { x, y }));
    resizeCanvas(ctx);
    redrawThreads(ctx);
    const size = deskItemSize(now.kind);
    const view = ctx.viewport;
    const shown = scrollToShow({ left: view.scrollLeft, top: view.scrollTop, width: view.clientWidth, height: view.clientHeight }, { x, y, width: size.width, height: size.height });
    view.scrollTo(shown.left, shown.top);
  });
}

/** Desk coordinates of a pointer event. */
function deskPoint(ctx: DeskContext, event: { clientX: number; clientY: number }): Point {
  const box = ctx.canvas.getBoundingClientRect();
  return { x: event.clientX - box.left, y: event.clientY - box.top };
}

function markLinkTarget(ctx: DeskContext, target: LinkTarget | null): void {
  for (const marked of ctx.itemsLayer.querySelectorAll('.is-link-target, .desk-port.is-target')) marked.classList.remove('is-link-target', 'is-target');
  if (!target) return;
  const element = ctx.elements.get(target.itemId);
  element?.classList.add('is-link-target');
  element?.querySelector(`.desk-port[data-side="${target.side}"]`)?.classList.add('is-target');
}

function startLinking(ctx: DeskContext, item: DeskItem, side: DeskSide, port: HTMLElement, down: PointerEvent): void {
  ctx.selectedLink = null;
  ctx.linking = { sourceId: item.id, side, target: null };
  port.classList.add('is-source');
  ctx.canvas.classList.add('is-linking');
  redrawThreads(ctx);
  const start = portPoint(item, side);
  const move = (event: PointerEvent): void => {
    if (!ctx.linking) return;
    const point = deskPoint(ctx, event);
    const items = desk(ctx).items.map(drawable);
    const target = findLinkTarget(items, point, item.id);
    ctx.linking.target = target;
    markLinkTarget(ctx, target);
    const targetItem = target ? items.find((candidate) => candidate.id === target.itemId) : undefined;
    ctx.threads.rubber(targetItem && target ? rubberPath(start, side, portPoint(targetItem, target.side), target.side) : rubberPath(start, side, point));
  };
  const up = (): void => {
    port.removeEventListener('pointermove', move);
    port.removeEventListener('pointerup', up);
    port.removeEventListener('pointercancel', up);
    const linking = ctx.linking;
    ctx.linking = null;
    port.classList.remove('is-source');
    ctx.canvas.classList.remove('is-linking');
    markLinkTarget(ctx, null);
    ctx.threads.rubber(null);
    if (linking?.target) {
      const changed = addLink(desk(ctx), linking.sourceId, linking.target.itemId, linking.side, linking.target.side);
      persist(ctx, { ...desk(ctx), links: changed.links });
      redrawThreads(ctx);
    } else {
      redrawThreads(ctx);
    }
  };
  port.setPointerCapture(down.pointerId);
  port.addEventListener('pointermove', move);
  port.addEventListener('pointerup', up);
  port.addEventListener('pointercancel', up);
  ctx.threads.rubber(rubberPath(start, side, start));
}

function startDrag(ctx: DeskContext, stored: DeskItem, element: HTMLElement, down: PointerEvent): void {
  const startX = finite(stored.x);
  const startY = finite(stored.y);
  const rotation = drawable(stored).rotation;
  const size = shownSize(stored);
  const isPaper = stored.kind === 'paper';
  // the other papers do not move while this one does: their boxes are taken once
  const candidates = isPaper
    ? desk(ctx)
        .items.filter((other) => other.id !== stored.id && other.kind === 'paper')
        .map((other) => ({ ...shownBox(drawable(other)), item: other }))
    : [];
  let target: (typeof candidates)[number] | null = null;
  let at = { x: stored.x, y: stored.y };
  element.setPointerCapture(down.pointerId);
  element.classList.add('is-dragging');
  ctx.threads.lift(stored.id);
  const setTarget = (next: typeof target): void => {
    if (next === target) return;
    if (target) ctx.elements.get(target.item.id)?.classList.remove('is-stack-target');
    target = next;
    if (target) ctx.elements.get(target.item.id)?.classList.add('is-stack-target');
  };
  // moves come faster than frames: the item follows the latest pointer once per frame
  let pointer: { clientX: number; clientY: number } | null = null;
  let frame = 0;
  const move = (event: PointerEvent): void => {
    pointer = { clientX: event.clientX, clientY: event.clientY };
    if (frame === 0) frame = requestAnimationFrame(follow);
  };
  const follow = (): void => {
    frame = 0;
    if (!pointer) return;
    const x = Math.max(0, startX + pointer.clientX - down.clientX);
    const y = Math.max(0, startY + pointer.clientY - down.clientY);
    pointer = null;
    if (x === at.x && y === at.y) return;
    at = { x, y };
    ctx.moving = { id: stored.id, x, y };
    element.style.transform = `translate(${x}px, ${y}px) rotate(${rotation}deg)`;
    resizeCanvas(ctx);
    ctx.threads.follow(stored.id, itemMap(ctx));
    if (isPaper) setTarget(bestStackTarget(uprightBox(x, y, size.width, size.height, rotation), candidates));
  };
  const up = (): void => {
    element.removeEventListener('pointermove', move);
    element.removeEventListener('pointerup', up);
    element.removeEventListener('pointercancel', up);
    cancelAnimationFrame(frame);
    follow();
    ctx.threads.settle();
    element.classList.remove('is-dragging');
    const onto = target;
    setTarget(null);
    // the item lies where it was let go, in the book's desk too
    const moved = ctx.moving?.id === stored.id;
    ctx.moving = null;
    const placed = moved ? changeDeskItem(desk(ctx), stored.id, { x: at.x, y: at.y }) : desk(ctx);
    if (onto && isPaper && onto.item.kind === 'paper') {
      const dragged = deskSheetIds(stored);
      const targetIds = deskSheetIds(onto.item);
      if (dragged.length > 0 && targetIds.length > 0) {
        if (moved) persist(ctx, placed);
        ctx.props.callbacks.onGlueSheets(dragged, targetIds);
        return;
      }
    }
    persist(ctx, placed);
  };
  element.addEventListener('pointermove', move);
  element.addEventListener('pointerup', up);
  element.addEventListener('pointercancel', up);
}

function startPan(ctx: DeskContext, down: PointerEvent): void {
  const { viewport } = ctx;
  const left = viewport.scrollLeft;
  const top = viewport.scrollTop;
  viewport.setPointerCapture(down.pointerId);
  viewport.classList.add('is-panning');
  const move = (event: PointerEvent): void => {
    viewport.scrollLeft = left - (event.clientX - down.clientX);
    viewport.scrollTop = top - (event.clientY - down.clientY);
  };
  const up = (): void => {
    viewport.classList.remove('is-panning');
    viewport.removeEventListener('pointermove', move);
    viewport.removeEventListener('pointerup', up);
    viewport.removeEventListener('pointercancel', up);
  };
  viewport.addEventListener('pointermove', move);
  viewport.addEventListener('pointerup', up);
  viewport.addEventListener('pointercancel', up);
}

/**
 * What a press at a point is meant for: the threads lie over the items, and the wide edge
 * that makes a thread easy to catch also covers the dot it is tied to. A dot under the
 * pointer wins, so that a thread can always be started from it.
 */
function pressedElement(event: MouseEvent): Element {
  const target = event.target as Element;
  if (!target.closest('.desk-thread')) return target;
  return document.elementsFromPoint(event.clientX, event.clientY).find((under) => under.classList.contains('desk-port')) ?? target;
}

function onPointerDown(ctx: DeskContext, event: PointerEvent): void {
  if (event.button !== 0) return;
  const target = pressedElement(event);
  if (target.closest('.desk-thread')) return;
  const element = target.closest<HTMLElement>('.desk-item');
  const item = element ? desk(ctx).items.find((candidate) => candidate.id === element.dataset.itemId) : undefined;
  if (!element || !item) {
    if (target.closest('.desk-canvas') || target === ctx.viewport) {
      if (ctx.selectedLink !== null) {
        ctx.selectedLink = null;
        redrawThreads(ctx);
      }
      event.preventDefault();
      startPan(ctx, event);
    }
    return;
  }
  const port = target.closest<HTMLElement>('.desk-port');
  if (port) {
    event.preventDefault();
    event.stopPropagation();
    startLinking(ctx, drawable(item), port.dataset.side as DeskSide, port, event);
    return;
  }
  if (target.closest('[contenteditable="true"], [contenteditable="plaintext-only"]')) return;
  startDrag(ctx, item, element, event);
}

function onThreadClick(ctx: DeskContext, event: MouseEvent): void {
  const group = pressedElement(event).closest<SVGGElement>('.desk-thread');
  if (!group) return;
  ctx.selectedLink = group.dataset.linkId ?? null;
  redrawThreads(ctx);
}

function removeThread(ctx: DeskContext, linkId: string): void {
  persist(ctx, { ...desk(ctx), links: removeLink(desk(ctx), linkId).links });
  if (ctx.selectedLink === linkId) ctx.selectedLink = null;
  redrawThreads(ctx);
}

function isTyping(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && (target.isContentEditable || target.closest('input, textarea, select') !== null);
}

function addItem(ctx: DeskContext, kind: 'paper' | 'sticker'): void {
  const spot = findFreeSpot(desk(ctx).items.map(drawable), ctx.viewport.scrollLeft + NEW_ITEM_OFFSET, ctx.viewport.scrollTop + NEW_ITEM_OFFSET, kind);
  const put = (item: DeskItem): void => {
    persist(ctx, addDeskItem(desk(ctx), item));
    ctx.itemsLayer.append(drawItem(ctx, item));
    resizeCanvas(ctx);
    redrawThreads(ctx);
    const { width, height } = deskItemSize(item.kind);
    const box = { x: item.x - SCROLL_MARGIN, y: item.y - SCROLL_MARGIN, width: width + 2 * SCROLL_MARGIN, height: height + 2 * SCROLL_MARGIN };
    const view = { left: ctx.viewport.scrollLeft, top: ctx.viewport.scrollTop, width: ctx.viewport.clientWidth, height: ctx.viewport.clientHeight };
    const to = scrollToShow(view, box);
    ctx.viewport.scrollLeft = to.left;
    ctx.viewport.scrollTop = to.top;
  };
  if (kind === 'sticker') return put(newSticker(spot.x, spot.y));
  void ctx.props.callbacks.onDeskNewSheet().then((sheetId) => {
    // a sheet that could not be made puts nothing on the desk
    if (sheetId !== null && ctx.viewport.isConnected) put(newPaper(spot.x, spot.y, sheetId));
  });
}

/** The desk space's view; returns what removes the listeners it installed outside itself. */
export function renderDeskView(host: HTMLElement, props: BookScreenProps): () => void {
  replaceViewCleanup(host, null);

  const view = el('div', 'desk-view');
  const viewport = el('div', 'desk-viewport');
  const canvas = el('div', 'desk-canvas');
  const itemsLayer = el('div', 'desk-items');
  const threads = threadLayer();
  canvas.append(itemsLayer, threads.element);
  viewport.append(canvas);

  const previews = sheetPreviewLoader(
    (id) => props.store.loadSheet(props.book.book.folderName, id),
    (sheet) => sheetRecordText(sheet).slice(0, PREVIEW_CHARS),
  );
  const ctx: DeskContext = { props, viewport, canvas, itemsLayer, threads, previews, elements: new Map(), selectedLink: null, linking: null, moving: null };

  const foot = el('div', 'desk-foot');
  const hint = el('p', 'desk-foot__hint');
  hint.append(DESK_HINT_START, el('kbd', 'desk-foot__key', 'Del'), DESK_HINT_END);
  const menu = addMenu(ADD_ITEMS, (action) => addItem(ctx, action === 'paper' ? 'paper' : 'sticker'), 'desk-foot__add');
  foot.append(menu.element, hint);
  view.append(viewport, foot);
  host.append(view);

  itemsLayer.append(...props.book.desk.items.map((item) => drawItem(ctx, item)));
  resizeCanvas(ctx);
  redrawThreads(ctx);
  viewport.scrollLeft = 0;
  viewport.scrollTop = 0;

  viewport.addEventListener('pointerdown', (event) => onPointerDown(ctx, event));
  threads.element.addEventListener('click', (event) => onThreadClick(ctx, event));
  threads.element.addEventListener('contextmenu', (event) => {
    const group = (event.target as Element).closest<SVGGElement>('.desk-thread');
    if (!group?.dataset.linkId) return;
    event.preventDefault();
    event.stopPropagation();
    removeThread(ctx, group.dataset.linkId);
  });
  const onKey = (event: KeyboardEvent): void => {
    if (ctx.selectedLink === null || !host.isConnected) return;
    if ((event.key === 'Delete' || event.key === 'Backspace') && !isTyping(event.target)) {
      event.preventDefault();
      removeThread(ctx, ctx.selectedLink);
    } else if (event.key === 'Escape') {
      // only the selection goes; the book stays open
      event.preventDefault();
      event.stopImmediatePropagation();
      ctx.selectedLink = null;
      redrawThreads(ctx);
    }
  };
  window.addEventListener('keydown', onKey, true);
  const resize = new ResizeObserver(() => resizeCanvas(ctx));
  resize.observe(viewport);

  const teardown = (): void => {
    window.removeEventListener('keydown', onKey, true);
    resize.disconnect();
    menu.destroy();
    previews.disconnect();
  };
  replaceViewCleanup(host, teardown);
  return () => replaceViewCleanup(host, null);
}
