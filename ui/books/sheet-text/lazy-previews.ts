import { whenIdle } from '../elements';
import type { SheetTextLoader } from './sheet-text-loader';

// Previews of a large pile are read only for the cards near the view, one sheet at a
// time and only when the page is idle: reading a typed sheet costs the main thread a
// frame or so, and a writer scrolling through hundreds of cards must not feel it.
// A card that leaves the view before its turn is not read until it comes back.

export interface LazyPreviews {
  /** Reads the sheet's text once the box comes near the view and hands it over while the box is still shown. */
  watch(box: HTMLElement, sheetId: string): void;
  stop(): void;
}

/** A card's turn comes within a second of idleness, or a frame later where idleness is not told. */
const IDLE_WITHIN_MS = 1000;
const OTHERWISE_MS = 16;

export function lazyPreviews(
  root: Element | null,
  load: SheetTextLoader,
  show: (box: HTMLElement, text: string) => void,
): LazyPreviews {
  const sheetOf = new WeakMap<Element, string>();
  const near = new Set<HTMLElement>();
  let reading = false;
  let cancelIdle: (() => void) | null = null;
  let stopped = false;

  const pump = () => {
    if (stopped || reading || cancelIdle || near.size === 0) return;
    cancelIdle = whenIdle(() => {
      cancelIdle = null;
      const box = near.values().next().value;
      if (stopped || !box) return;
      near.delete(box);
      observer.unobserve(box);
      const sheetId = sheetOf.get(box);
      if (sheetId === undefined || !box.isConnected) return pump();
      reading = true;
      void load(sheetId).then((text) => {
        reading = false;
        // a sheet that cannot be read keeps its placeholder
        if (!stopped && text !== null && box.isConnected) show(box, text);
        pump();
      });
    }, IDLE_WITHIN_MS, OTHERWISE_MS);
  };
  const observer = new IntersectionObserver(
    (records) => {
      for (const record of records) {
        const box = record.target as HTMLElement;
        if (record.isIntersecting) near.add(box);
        else near.delete(box);
      }
      pump();
    },
    { root, rootMargin: '200px' },
  );
  return {
    watch(box, sheetId) {
      sheetOf.set(box, sheetId);
      observer.observe(box);
    },
    stop() {
      stopped = true;
      cancelIdle?.();
      near.clear();
      observer.disconnect();
    },
  };
}
