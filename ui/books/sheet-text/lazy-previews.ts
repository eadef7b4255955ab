import type { SheetTextLoader } from './index';

// Previews of a large pile are read only as their cards come near the view, a few at a
// time, so opening a pile of hundreds of sheets costs what the screen shows.

export interface LazyPreviews {
  /** Reads the sheet's text once the box comes near the view and hands it over while the box is still shown. */
  watch(box: HTMLElement, sheetId: string): void;
  stop(): void;
}

const AT_ONCE = 4;

export function lazyPreviews(
  root: Element | null,
  load: SheetTextLoader,
  show: (box: HTMLElement, text: string) => void,
): LazyPreviews {
  const sheetOf = new WeakMap<Element, string>();
  const queue: HTMLElement[] = [];
  let running = 0;
  let stopped = false;

  const pump = () => {
    while (!stopped && running < AT_ONCE && queue.length > 0) {
      const box = queue.shift()!;
      const sheetId = sheetOf.get(box);
      if (sheetId === undefined || !box.isConnected) continue;
      running++;
      void load(sheetId).then((text) => {
        running--;
        // a sheet that cannot be read keeps its placeholder
        if (!stopped && text !== null && box.isConnected) show(box, text);
        pump();
      });
    }
  };
  const observer = new IntersectionObserver(
    (records) => {
      for (const record of records) {
        if (!record.isIntersecting) continue;
        observer.unobserve(record.target);
        queue.push(record.target as HTMLElement);
      }
      pump();
    },
    { root, rootMargin: '300px' },
  );
  return {
    watch(box, sheetId) {
      sheetOf.set(box, sheetId);
      observer.observe(box);
    },
    stop() {
      stopped = true;
      queue.length = 0;
      observer.disconnect();
    },
  };
}
