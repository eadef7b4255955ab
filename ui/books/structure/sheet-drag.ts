// Dragging sheets and stacks between the chapters' strips, and onto each other to glue
// them. One sortable list per strip, all in one group; while a drag runs, the card under
// the pointer in the strip the drag started from is the glue target, and the strip then
// holds still so the card stays where the writer aims.
import Sortable from 'sortablejs';
import { cardSheetIds } from '../cards';
import type { BookViewCallbacks } from '../shared';

const CARD = '.sheet-card';
const STACK_TARGET = 'is-stack-target';

interface GlueTracking {
  startStrip: HTMLElement;
  item: HTMLElement;
  target: HTMLElement | null;
  stop(): void;
}

function cardUnderPointer(x: number, y: number, tracking: GlueTracking): HTMLElement | null {
  for (const element of document.elementsFromPoint(x, y)) {
    const card = element.closest<HTMLElement>(CARD);
    if (!card || card === tracking.item || card.classList.contains('sheet-drag-fallback') || card.classList.contains('sortable-ghost')) continue;
    return card.parentElement === tracking.startStrip ? card : null;
  }
  return null;
}

function markTarget(tracking: GlueTracking, card: HTMLElement | null): void {
  if (tracking.target === card) return;
  tracking.target?.classList.remove(STACK_TARGET);
  tracking.target = card;
  card?.classList.add(STACK_TARGET);
}

/** The first sheet of the card that follows the dropped one: where the moved sheets go before. */
function beforeIdAfter(item: HTMLElement, draggedIds: readonly string[]): string | null {
  let next = item.nextElementSibling;
  while (next && !next.matches(CARD)) next = next.nextElementSibling;
  const beforeId = next ? (cardSheetIds(next as HTMLElement)[0] ?? null) : null;
  return beforeId === draggedIds[0] ? null : beforeId;
}

/** Makes every strip a sortable list; returns what destroys them. */
export function sheetSortables(strips: readonly HTMLElement[], callbacks: BookViewCallbacks): () => void {
  let tracking: GlueTracking | null = null;
  /** Ends the tracking and clears the mark; gives the strip the drag started in and the card it ended on. */
  const endTracking = (): { startStrip: HTMLElement; target: HTMLElement | null } | null => {
    const ended = tracking;
    tracking = null;
    if (!ended) return null;
    ended.stop();
    const target = ended.target;
    markTarget(ended, null);
    return { startStrip: ended.startStrip, target };
  };
  const sortables = strips.map((strip) =>
    Sortable.create(strip, {
      group: { name: 'structure-sheets', pull: true, put: true },
      draggable: CARD,
      animation: 150,
      forceFallback: true,
      fallbackOnBody: true,
      fallbackClass: 'sheet-drag-fallback',
      emptyInsertThreshold: 48,
      swapThreshold: 0.65,
      ghostClass: 'sortable-ghost',
      chosenClass: 'sortable-chosen',
      dragClass: 'sortable-drag',
      onStart: (event) => {
        endTracking();
        const follow = (pointer: PointerEvent | MouseEvent): void => {
          if (tracking) markTarget(tracking, cardUnderPointer(pointer.clientX, pointer.clientY, tracking));
        };
        // captured on the window so the mark is set before the list reacts to the same move
        window.addEventListener('pointermove', follow, true);
        window.addEventListener('mousemove', follow, true);
        tracking = {
          startStrip: event.from,
          item: event.item,
          target: null,
          stop: () => {
            window.removeEventListener('pointermove', follow, true);
            window.removeEventListener('mousemove', follow, true);
          },
        };
      },
      onMove: () => tracking?.target === null || tracking === null,
      onEnd: (event) => {
        const ended = endTracking();
        const draggedIds = cardSheetIds(event.item);
        if (draggedIds.length === 0) return;
        const chapterId = event.to.dataset.chapterId;
        if (!chapterId) return;
        if (ended?.target && event.to === ended.startStrip) {
          callbacks.onGlueSheets(draggedIds, cardSheetIds(ended.target));
          return;
        }
        if (event.from === event.to && event.oldIndex === event.newIndex) return;
        callbacks.onMoveSheetInStructure(draggedIds, chapterId, beforeIdAfter(event.item, draggedIds));
      },
    }),
  );
  return () => {
    endTracking();
    for (const sortable of sortables) sortable.destroy();
  };
}
