import { whenIdle } from '../elements';
import type { SheetTextLoader } from '../sheet-text';

// The pages near the view are read first, so the writer can start reading at once; the
// rest of a long book is read in reading order, a few sheets at a time, whenever the
// page has nothing else to do.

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
// Pages near the view are read two at a time; the rest of the book one sheet per idle
// moment, since reading a typed sheet costs the main thread about a frame.
const AT_ONCE = 2;

/** The next page's turn comes within 200 ms of idleness, or at once where idleness is not told. */
const IDLE_WITHIN_MS = 200;
const OTHERWISE_MS = 0;

export function fillPages(slots: readonly PageSlot[], options: PageFillingOptions): PageFilling {
  const indexOf = new Map<Element, number>();
  slots.forEach((slot, index) => indexOf.set(slot.element, index));
  const state: ('waiting' | 'taken')[] = slots.map(() => 'waiting');
  const wanted: number[] = [];
  let inOrder = 0;
  let inFlight = 0;
  let settled = 0;
  let stopped = false;
  let started = false;
  let cancelIdle: (() => void) | null = null;
  let finish!: () => void;
  const done = new Promise<void>((resolve) => {
    finish = resolve;
  });

  const nextWanted = (): number | null => {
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
  const end = () => {
    stopped = true;
    cancelIdle?.();
    observer.disconnect();
    finish();
  };
  const read = (index: number) => {
    state[index] = 'taken';
    const slot = slots[index]!;
    observer.unobserve(slot.element);
    inFlight++;
    void options.load(slot.sheetId).then((text) => {
      inFlight--;
      settled++;
      if (stopped) return;
      if (text === null) options.drop(slot);
      else options.fill(slot, text);
      if (settled === slots.length) end();
      else pump();
    });
  };
  function pump(): void {
    if (stopped || !started) return;
    while (inFlight < AT_ONCE) {
      const index = nextWanted();
      if (index === null) break;
      read(index);
    }
    // the rest of the book waits until nothing in view is being read and the page is idle
    if (inFlight > 0 || cancelIdle) return;
    cancelIdle = whenIdle(() => {
      cancelIdle = null;
      if (stopped) return;
      const index = nextWanted() ?? nextInOrder();
      if (index !== null) read(index);
    }, IDLE_WITHIN_MS, OTHERWISE_MS);
  }

  const observer = new IntersectionObserver(
    (records) => {
      for (const record of records) {
        if (!record.isIntersecting) continue;
        const index = indexOf.get(record.target);
        if (index !== undefined && state[index] === 'waiting') wanted.push(index);
      }
      wanted.sort((a, b) => a - b);
      // the first report says what is in view: reading starts there
      started = true;
      pump();
    },
    { root: options.viewport, rootMargin: NEAR_VIEW },
  );
  if (slots.length === 0) end();
  else for (const slot of slots) observer.observe(slot.element);

  return {
    done,
    stop() {
      if (!stopped) end();
    },
  };
}
