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
