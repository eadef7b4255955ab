import { el } from '../elements';
import { gridCanvasSize, gridSlot } from './grid-slots';

export interface GridDesk {
  /** The scrolling desk surface. */
  viewport: HTMLElement;
  /** The canvas the items lie on, sized for the slots and the viewport. */
  canvas: HTMLElement;
  /** Places an item in its slot. */
  place(item: HTMLElement, index: number): void;
  /** Stops following the viewport's size. */
  stop(): void;
}

/** A press on the bare desk drags the desk itself, as on the book's own desk. */
function panOnEmptyDesk(viewport: HTMLElement, canvas: HTMLElement): void {
  let pan: { pointerId: number; x: number; y: number; left: number; top: number } | null = null;
  viewport.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || (event.target !== viewport && event.target !== canvas)) return;
    pan = { pointerId: event.pointerId, x: event.clientX, y: event.clientY, left: viewport.scrollLeft, top: viewport.scrollTop };
    viewport.setPointerCapture(event.pointerId);
    viewport.classList.add('is-panning');
  });
  viewport.addEventListener('pointermove', (event) => {
    if (!pan || event.pointerId !== pan.pointerId) return;
    viewport.scrollLeft = pan.left - (event.clientX - pan.x);
    viewport.scrollTop = pan.top - (event.clientY - pan.y);
  });
  const end = (event: PointerEvent) => {
    if (!pan || event.pointerId !== pan.pointerId) return;
    pan = null;
    viewport.classList.remove('is-panning');
  };
  viewport.addEventListener('pointerup', end);
  viewport.addEventListener('pointercancel', end);
}

/** A desk viewport with its canvas for n grid slots, resized with the viewport. */
export function gridDesk(className: string, slots: number): GridDesk {
  const viewport = el('div', `grid-desk ${className}`);
  const canvas = el('div', 'grid-desk__canvas');
  viewport.append(canvas);
  const resize = () => {
    const size = gridCanvasSize(slots, { width: viewport.clientWidth, height: viewport.clientHeight });
    canvas.style.width = `${size.width}px`;
    canvas.style.height = `${size.height}px`;
  };
  resize();
  panOnEmptyDesk(viewport, canvas);
  const observer = new ResizeObserver(resize);
  observer.observe(viewport);
  return {
    viewport,
    canvas,
    place(item, index) {
      const { x, y } = gridSlot(index);
      item.style.left = `${x}px`;
      item.style.top = `${y}px`;
    },
    stop: () => observer.disconnect(),
  };
}
