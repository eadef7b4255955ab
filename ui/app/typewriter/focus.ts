// The typewriter keeps the keyboard: clicking the desk, the paper, the mode toggle or any
// control of the panels never leaves a button focused, where the next Space or Enter
// would press it again. A panel entered from the keyboard keeps its focus for the keyboard.

const FORM_FIELDS = 'input, textarea, select, [contenteditable="true"]';
const KEEPS_FOCUS = `${FORM_FIELDS}, dialog, button, a[href], [data-act="print-mode"], .platen-knob`;
const TAKES_PRESS = `${FORM_FIELDS}, dialog, button, a[href], .platen-knob, .tw-panel`;
/** The panels' controls: pressed with the mouse, they act and leave the keys to the machine. */
const PANEL_CONTROL = '.tw-panel button, .tw-panel a[href]';

export function blurFocusedButton(doc: Document = document): void {
  const active = doc.activeElement;
  if (active instanceof HTMLElement && active.closest('button, [role="button"], [role="switch"]')) active.blur();
}

export function installTypewriterFocus(screen: HTMLElement): () => void {
  const onPointerDown = (event: PointerEvent): void => {
    const target = event.target instanceof Element ? event.target : null;
    if (target && !target.closest(KEEPS_FOCUS)) blurFocusedButton();
  };
  // Focus moves as the default of the mouse press: refusing it keeps the toggle from taking
  // the focus, and pressing on the desk from starting a selection.
  const onMouseDown = (event: MouseEvent): void => {
    const target = event.target instanceof Element ? event.target : null;
    if (!target) return;
    if (event.button === 0 && (target.closest('[data-act="print-mode"]') || target.closest(PANEL_CONTROL))) {
      event.preventDefault();
      // a control the keyboard left focused gives the keys back too
      const active = document.activeElement;
      if (active instanceof HTMLElement && active.closest('.tw-panel')) active.blur();
      return;
    }
    if (!target.closest(TAKES_PRESS)) event.preventDefault();
  };
  screen.addEventListener('pointerdown', onPointerDown);
  screen.addEventListener('mousedown', onMouseDown);
  return () => {
    screen.removeEventListener('pointerdown', onPointerDown);
    screen.removeEventListener('mousedown', onMouseDown);
  };
}
