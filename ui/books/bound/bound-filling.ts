import type { SheetTextLoader } from '../sheet-text';

// Pages are read in reading order, one after another; a page that comes near the
// viewport goes to the front of the line, so the writer can start reading at once
// while the rest of a long book is read when the page has nothing else to do.

export interface PageSlot {
  sheetId: string;
  element: HTMLElement;
}

export interface PageFilling {
  /** Resolves once every page has its text or has been left out. */
  readonly done: Promise<void>;
  stop(): void;
}

export interface PageFillingOptions {
  load: SheetTextLoader;
  fill(slot: PageSlot, text: string): void;
  /** A sheet that does not exist: its page is left out of the book. */
  drop(slot: PageSlot): void;
  /** The scrolling element the pages are seen through; null for the window. */
  viewport: Element | null;
}

const NEAR_VIEW = '150% 0px 150% 0px';

function nextIdle(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestIdleCallback === 'function') requestIdleCallback(() => resolve(), { timeout: 200 });
    else setTimeout(resolve, 0);
  });
}

export function fillPages(slots: readonly PageSlot[], options: PageFillingOptions): PageFilling {
  const bySheet = new Map<Element, number>();
  slots.forEach((slot, index) => bySheet.set(slot.element, index));
  const state: ('waiting' | 'taken')[] = slots.map(() => 'waiting');
  const wanted: number[] = [];
  let inOrder = 0;
  let stopped = false;
  let wake: (() => void) | null = null;

  const observer = new IntersectionObserver(
    (records) => {
      for (const record of records) {
        if (!record.isIntersecting) continue;
        const index = bySheet.get(record.target);
        if (index !== undefined && state[index] === 'waiting') wanted.push(index);
      }
      wanted.sort((a, b) => a - b);
      wake?.();
    },
    { root: options.viewport, rootMargin: NEAR_VIEW },
  );
  for (const slot of slots) observer.observe(slot.element);

  const next = (): number | null => {
    while (wanted.length > 0) {
      const index = wanted.shift()!;
      if (state[index] === 'waiting') return index;
    }
    return null;
  };
  const nextInOrder = (): number | null => {
    while (inOrder < slots.length && state[inOrder] !== 'waiting') inOrder++;
    return inOrder < slots.length ? inOrder : null;
  };
  // Waits for the observer's first report, so the pages in view are read first.
  const firstReport = new Promise<void>((resolve) => {
    wake = resolve;
  });

  const run = async () => {
    await Promise.race([firstReport, new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)))]);
    wake = null;
    while (!stopped) {
      let index = next();
      if (index === null) {
        await nextIdle();
        if (stopped) break;
        index = next() ?? nextInOrder();
      }
      if (index === null) break;
      state[index] = 'taken';
      const slot = slots[index]!;
      observer.unobserve(slot.element);
      const text = await options.load(slot.sheetId);
      if (stopped) break;
      if (text === null) options.drop(slot);
      else options.fill(slot, text);
    }
    observer.disconnect();
  };
  const done = run();
  return {
    done,
    stop() {
      stopped = true;
      observer.disconnect();
    },
  };
}
