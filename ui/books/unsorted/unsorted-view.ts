import { bestStackTarget, groupSheetsByStack, itemRotation, type Box, type OpenBook, type SheetGroup } from '../../model';
import { cardSheetIds, fillPreview, previewLines, sheetCard, stackCardSize, type ExportFormat } from '../cards';
import { replaceViewCleanup, roundAddButton } from '../elements';
import { gridDesk } from '../sheet-grid';
import { lazyPreviews, type SheetTextLoader } from '../sheet-text';

export interface UnsortedCallbacks {
  getSheetStackId(sheetId: string): string | null;
  onUnsortedAddSheet(): void;
  onUnsortedOpenSheet(sheetId: string): void;
  onGlueSheets(draggedIds: string[], targetIds: string[]): void;
  onUnstackSheets(stackId: string, sheetIds: string[]): void;
  onCutSheets(sheetIds: string[], origin: 'Unsorted'): void;
  onExportSheets(sheetIds: string[], format: ExportFormat): void;
  onEarlierVersions(sheetIds: string[]): void;
}

// A press becomes a drag only once the pointer has really moved, so a click or a
// double-click on a card never shifts it.
const DRAG_THRESHOLD = 5;
const STACK_TARGET = 'is-stack-target';

function upright(element: Element): Box {
  const { x, y, width, height } = element.getBoundingClientRect();
  return { x, y, width, height };
}

interface Dragging {
  item: HTMLElement;
  pointerId: number;
  startX: number;
  startY: number;
  left: number;
  top: number;
  moved: boolean;
  target: HTMLElement | null;
}

/** Drags an item over the others; a drop onto another card glues, anywhere else the item springs back. */
function enableDragging(canvas: HTMLElement, groupIds: (item: HTMLElement) => string[], onGlue: (dragged: string[], target: string[]) => void): void {
  let drag: Dragging | null = null;
  const mark = (target: HTMLElement | null) => {
    if (drag?.target === target) return;
    drag?.target?.classList.remove(STACK_TARGET);
    target?.classList.add(STACK_TARGET);
    if (drag) drag.target = target;
  };
  const springBack = (item: HTMLElement) => {
    item.classList.remove('is-dragging');
    item.style.left = item.dataset.slotX ?? item.style.left;
    item.style.top = item.dataset.slotY ?? item.style.top;
  };
  const end = (event: PointerEvent, dropped: boolean) => {
    if (!drag || event.pointerId !== drag.pointerId) return;
    const { item, moved, target } = drag;
    mark(null);
    drag = null;
    if (!moved) return;
    if (item.hasPointerCapture(event.pointerId)) item.releasePointerCapture(event.pointerId);
    const targetIds = dropped && target ? groupIds(target) : [];
    if (targetIds.length > 0) {
      item.classList.remove('is-dragging');
      onGlue(groupIds(item), targetIds);
    } else springBack(item);
  };

  canvas.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || drag) return;
    const origin = event.target as Element;
    if (origin.closest('button')) return;
    const item = origin.closest<HTMLElement>('.unsorted-item');
    if (!item || !canvas.contains(item)) return;
    drag = {
      item,
      pointerId: event.pointerId,
      startX: event.clientX,
      startY: event.clientY,
      left: parseFloat(item.style.left) || 0,
      top: parseFloat(item.style.top) || 0,
      moved: false,
      target: null,
    };
  });
  canvas.addEventListener('pointermove', (event) => {
    if (!drag || event.pointerId !== drag.pointerId) return;
    const dx = event.clientX - drag.startX;
    const dy = event.clientY - drag.startY;
    if (!drag.moved) {
      if (Math.abs(dx) < DRAG_THRESHOLD && Math.abs(dy) < DRAG_THRESHOLD) return;
      drag.moved = true;
      drag.item.setPointerCapture(event.pointerId);
      drag.item.classList.add('is-dragging');
    }
    drag.item.style.left = `${Math.max(0, drag.left + dx)}px`;
    drag.item.style.top = `${Math.max(0, drag.top + dy)}px`;
    const dragged = drag.item;
    const others = [...canvas.querySelectorAll<HTMLElement>('.unsorted-item')].filter((other) => other !== dragged);
    const best = bestStackTarget(upright(dragged), others.map((element) => ({ ...upright(element), element })));
    mark(best?.element ?? null);
  });
  canvas.addEventListener('pointerup', (event) => end(event, true));
  canvas.addEventListener('pointercancel', (event) => end(event, false));
}

/** Unsorted: the sheets filed in the book but in no chapter yet, on a desk in a fixed grid. */
export function renderUnsorted(host: HTMLElement, open: OpenBook, load: SheetTextLoader, callbacks: UnsortedCallbacks): () => void {
  const groups: SheetGroup[] = groupSheetsByStack(open.order.unsorted, (id) => callbacks.getSheetStackId(id));
  const desk = gridDesk('unsorted-view sheet-grid-view', groups.length);
  const previews = lazyPreviews(desk.viewport, load, (box, text) => fillPreview(box, previewLines(text)));
  desk.viewport.setAttribute('role', 'region');
  desk.viewport.setAttribute('aria-label', 'Unsorted sheets');

  groups.forEach((group, index) => {
    const firstId = group.sheetIds[0]!;
    const stackId = group.kind === 'stack' ? group.stackId : null;
    const next = groups[index + 1];
    const card = sheetCard({
      sheetIds: group.sheetIds,
      stackId,
      singleClass: 'unsorted-card',
      stackClass: 'unsorted-stack',
      previewClass: 'unsorted-preview',
      loadPreview: (sheetId, box) => previews.watch(box, sheetId),
      callbacks: {
        onOpenSheet: (sheetId) => callbacks.onUnsortedOpenSheet(sheetId),
        onUnstack: (stack, ids) => callbacks.onUnstackSheets(stack, ids),
        onExportSheets: (ids, format) => callbacks.onExportSheets(ids, format),
        onEarlierVersions: (ids) => callbacks.onEarlierVersions(ids),
        onCutSheets: (ids) => callbacks.onCutSheets(ids, 'Unsorted'),
        onGlueToNext: next ? () => callbacks.onGlueSheets(group.sheetIds, next.sheetIds) : undefined,
      },
    });
    const item = document.createElement('div');
    item.className = 'unsorted-item';
    item.dataset.sheetId = firstId;
    const size = stackId !== null && group.sheetIds.length >= 2 ? stackCardSize(group.sheetIds.length) : stackCardSize(1);
    item.style.width = `${size.width}px`;
    item.style.height = `${size.height}px`;
    item.style.transform = `rotate(${itemRotation(firstId)}deg)`;
    desk.place(item, index);
    item.dataset.slotX = item.style.left;
    item.dataset.slotY = item.style.top;
    // the card opens on its own double-click; the rest of the item does the same, once
    item.addEventListener('dblclick', (event) => {
      if ((event.target as Element).closest('.sheet-card')) return;
      callbacks.onUnsortedOpenSheet(firstId);
    });
    item.append(card);
    desk.canvas.append(item);
  });

  enableDragging(
    desk.canvas,
    (item) => {
      const card = item.querySelector<HTMLElement>('.sheet-card');
      return card ? cardSheetIds(card) : [];
    },
    (dragged, target) => callbacks.onGlueSheets(dragged, target),
  );
  const space = document.createElement('div');
  space.className = 'sheet-grid-space';
  space.append(desk.viewport, roundAddButton('Add sheet', () => callbacks.onUnsortedAddSheet()));
  host.replaceChildren(space);
  const cleanup = () => {
    previews.stop();
    desk.stop();
  };
  replaceViewCleanup(host, cleanup);
  return cleanup;
}
