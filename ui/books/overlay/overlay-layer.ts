// The one full-window layer that shows one box at a time over any screen. It keeps the
// keyboard inside the box while it shows and gives the focus back when it hides.
import { isTabKey } from '../../core';

export interface OverlayShowOptions {
  /** Hide when the writer clicks the dimmed backdrop outside the box. */
  dismissOnBackdrop?: boolean;
}

export interface OverlayLayer {
  /** Replaces what the layer shows with the box and shows the dimmed layer. */
  show(box: HTMLElement, options?: OverlayShowOptions): void;
  /** Hides the layer and empties it. */
  hide(): void;
  readonly showing: boolean;
  readonly element: HTMLElement;
}

const FOCUSABLE = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]:not([tabindex="-1"])',
].join(',');

/** The controls of a box that Tab moves between, in document order. */
export function focusableIn(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((node) => !node.closest('[hidden]'));
}

export function createOverlayLayer(element: HTMLElement): OverlayLayer {
  element.classList.add('overlay-layer');
  element.hidden = true;
  let dismissOnBackdrop = false;
  // Where the focus was before the layer showed, so that closing returns the writer there.
  let returnFocus: HTMLElement | null = null;

  const layer: OverlayLayer = {
    get showing() {
      return !element.hidden;
    },
    element,
    show(box, options = {}) {
      if (element.hidden) {
        const active = element.ownerDocument.activeElement;
        returnFocus = active instanceof HTMLElement && !element.contains(active) ? active : null;
      }
      dismissOnBackdrop = options.dismissOnBackdrop ?? false;
      if (!box.hasAttribute('role')) box.setAttribute('role', 'dialog');
      box.setAttribute('aria-modal', 'true');
      element.replaceChildren(box);
      element.hidden = false;
      if (!box.contains(element.ownerDocument.activeElement)) {
        const first = box.querySelector<HTMLElement>('[autofocus]') ?? focusableIn(box)[0];
        if (first) first.focus();
        else {
          box.tabIndex = -1;
          box.focus();
        }
      }
    },
    hide() {
      if (element.hidden && element.childElementCount === 0) return;
      element.hidden = true;
      element.replaceChildren();
      dismissOnBackdrop = false;
      const target = returnFocus;
      returnFocus = null;
      if (target && target.isConnected) target.focus();
    },
  };

  element.addEventListener('click', (event) => {
    if (dismissOnBackdrop && event.target === element) layer.hide();
  });

  element.addEventListener('keydown', (event) => {
    if (element.hidden) return;
    if (event.key === 'Escape') {
      // Handled here, not only by the window's handler: that one leaves keys typed in a
      // field alone, and the focus is in a field in most boxes. Stopping it keeps the
      // same Escape from also acting on the screen underneath.
      event.preventDefault();
      event.stopPropagation();
      layer.hide();
      return;
    }
    if (!isTabKey(event)) return;
    const box = element.firstElementChild;
    if (!(box instanceof HTMLElement)) return;
    const stops = focusableIn(box);
    if (stops.length === 0) {
      event.preventDefault();
      return;
    }
    const first = stops[0]!;
    const last = stops[stops.length - 1]!;
    const active = element.ownerDocument.activeElement;
    if (event.shiftKey && (active === first || !box.contains(active))) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (active === last || !box.contains(active))) {
      event.preventDefault();
      first.focus();
    }
  });

  return layer;
}
