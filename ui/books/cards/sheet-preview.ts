// Previews of stored sheets for the cards of a view. A book of a thousand sheets must
// not read a thousand files to draw one screen: a box is read only once it comes near
// the visible part of the view, and written only if it is still shown by then.
import type { SheetRecord } from '../../model';
import { fillPreview } from './preview-lines';

export interface PreviewLoader {
  /** Fills the box from the sheet once the box is about to be seen. */
  load(sheetId: string, box: HTMLElement): void;
  /** Stops watching; boxes not read by then keep their placeholder. */
  disconnect(): void;
}

export function sheetPreviewLoader(
  readSheet: (sheetId: string) => Promise<SheetRecord | null>,
  toPreview: (sheet: SheetRecord) => string,
): PreviewLoader {
  const waiting = new WeakMap<Element, string>();
  const fill = (sheetId: string, box: HTMLElement): void => {
    readSheet(sheetId).then(
      (sheet) => {
        // a sheet that cannot be read keeps its placeholder; a card gone from the screen is left alone
        if (sheet && box.isConnected) fillPreview(box, toPreview(sheet));
      },
      () => undefined,
    );
  };
  const observer =
    typeof IntersectionObserver === 'function'
      ? new IntersectionObserver(
          (entries) => {
            for (const entry of entries) {
              if (!entry.isIntersecting) continue;
              const sheetId = waiting.get(entry.target);
              observer?.unobserve(entry.target);
              if (sheetId !== undefined) fill(sheetId, entry.target as HTMLElement);
            }
          },
          { rootMargin: '400px' },
        )
      : null;
  return {
    load(sheetId, box) {
      if (!observer) return fill(sheetId, box);
      waiting.set(box, sheetId);
      observer.observe(box);
    },
    disconnect: () => observer?.disconnect(),
  };
}
