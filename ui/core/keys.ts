// Turns key presses anywhere in the window into machine actions, leaving every place
// where the writer types ordinary text (fields, dialogs, editable notes) alone.

export interface MachineKeyHandlers {
  /** Asked before every key: while it says no (another screen shows), the keys are the page's own. Absent counts as active. */
  isMachineKeyActive?: () => boolean;
  onMarginRelease?: (event: KeyboardEvent) => void;
  onShift?: (down: boolean, event: KeyboardEvent) => void;
  onEnter: (event: KeyboardEvent) => void;
  onBackspace: (event: KeyboardEvent) => void;
  onDelete?: (event: KeyboardEvent) => void;
  onArrowLeft?: (event: KeyboardEvent) => void;
  onArrowRight?: (event: KeyboardEvent) => void;
  onArrowUp?: (event: KeyboardEvent) => void;
  onArrowDown?: (event: KeyboardEvent) => void;
  /** A printable key, space included: `char` is one UTF-16 unit. */
  onPrintable: (char: string, event: KeyboardEvent) => void;
}

const EXCLUDED_CONTEXT = 'input, textarea, select, dialog, [data-act="print-mode"], [contenteditable="true"]';
// A box shown over the screen (a message, a dialog of the page's own, a menu) keeps the
// keys that work its buttons: the Enter that closes it must not also reach the paper. What else is
// typed while it shows still reaches the machine, so that a message appearing in the
// middle of a sentence costs none of its letters.
const MODAL_BOX = '[aria-modal="true"], [role="menu"]';
const PLATEN_KNOB = '.platen-knob';

function targetElement(event: Event): Element | null {
  const target = event.target as { nodeType?: number; parentElement?: Element | null } | null;
  if (!target || typeof target.nodeType !== 'number') return null;
  if (target.nodeType === 1) return target as unknown as Element;
  // A text node can be the target inside editable content.
  return target.parentElement ?? null;
}

export function isExcludedKeyContext(event: Event): boolean {
  const element = targetElement(event);
  if (!element) return false;
  if ((element as HTMLElement).isContentEditable) return true;
  return element.closest(EXCLUDED_CONTEXT) !== null;
}

/**
 * The Tab key, with or without Shift. With Shift held, X11 sends a key of its own (left tab)
 * that the GTK web view may pass on without a name; its physical key is still Tab.
 */
export function isTabKey(event: KeyboardEvent): boolean {
  return event.key === 'Tab' || (event.code === 'Tab' && (event.key === 'Unidentified' || event.key === ''));
}

function isMarginReleaseKey(event: KeyboardEvent): boolean {
  if (isTabKey(event)) return true;
  if (!event.altKey) return false;
  if (event.key === 'm' || event.key === 'M') return true;
  // With a non-Latin layout Alt+M yields that layout's letter; the physical key still means
  // margin release. Ctrl+Alt is AltGr, whose characters stay printable.
  return !event.ctrlKey && event.code === 'KeyM';
}

export function isPrintableKey(event: KeyboardEvent): boolean {
  return event.key.length === 1 && !event.metaKey && !(event.ctrlKey && !event.altKey);
}

const ARROWS = {
  ArrowLeft: 'onArrowLeft',
  ArrowRight: 'onArrowRight',
  ArrowUp: 'onArrowUp',
  ArrowDown: 'onArrowDown',
} as const;

function isArrowKey(key: string): key is keyof typeof ARROWS {
  return Object.prototype.hasOwnProperty.call(ARROWS, key);
}

/** Routes machine keys on `target` (the window) to the handlers; returns the function that unbinds them. */
export function bindMachineKeys(handlers: MachineKeyHandlers, target: Window = window): () => void {
  const onKeyDown = (event: KeyboardEvent): void => {
    // Off the machine the keys are the page's own: Tab moves the focus, Enter and Space
    // press the focused button.
    if (handlers.isMachineKeyActive && !handlers.isMachineKeyActive()) return;
    if (isExcludedKeyContext(event)) return;
    if ((event.key === 'Enter' || isTabKey(event)) && targetElement(event)?.closest(MODAL_BOX)) return;
    if (isMarginReleaseKey(event)) {
      event.preventDefault();
      handlers.onMarginRelease?.(event);
      return;
    }
    const key = event.key;
    if (key === 'Shift') {
      // A held Shift repeats its key-down; the shift mechanism moves once.
      if (!event.repeat) handlers.onShift?.(true, event);
      return;
    }
    if (key === 'Enter') {
      event.preventDefault();
      handlers.onEnter(event);
      return;
    }
    if (key === 'Backspace') {
      event.preventDefault();
      handlers.onBackspace(event);
      return;
    }
    if (key === 'Delete') {
      if (handlers.onDelete) {
        event.preventDefault();
        handlers.onDelete(event);
      }
      return;
    }
    if (isArrowKey(key)) {
      const handler = handlers[ARROWS[key]];
      if (handler && targetElement(event)?.closest(PLATEN_KNOB) == null) {
        event.preventDefault();
        handler(event);
      }
      return;
    }
    if (!isPrintableKey(event)) return;
    if (event.repeat) return;
    event.preventDefault();
    handlers.onPrintable(key, event);
  };
  const onKeyUp = (event: KeyboardEvent): void => {
    if (event.key === 'Shift') handlers.onShift?.(false, event);
  };
  target.addEventListener('keydown', onKeyDown);
  target.addEventListener('keyup', onKeyUp);
  return () => {
    target.removeEventListener('keydown', onKeyDown);
    target.removeEventListener('keyup', onKeyUp);
  };
}
