// Whether the writer is in the middle of something a new screen would undo: a pointer
// button held down (a drag on the desk or the outline) or a menu of the screen open. A
// drawing that is not the writer's own doing (what opening a book reads in the
// background) waits until that is over, as a new screen under a drag would take the
// dragged card and the place it is dropped away, and one under an open menu would close it.

export interface PointerGesture {
  /** Runs `draw` now, or once the pointer held down is let go (the drop handled) and no menu is open. */
  afterGesture(draw: () => void): void;
}

/** `busy` says whether the screen shows something the writer has opened, such as a menu. */
export function watchPointerGesture(target: Window = window, busy: () => boolean = () => false): PointerGesture {
  let held = false;
  let waiting: (() => void)[] = [];
  const settle = (): void => {
    if (held || waiting.length === 0) return;
    // after every handler of the release or the choice, the drop among them
    setTimeout(() => {
      if (held || busy() || waiting.length === 0) return;
      const due = waiting;
      waiting = [];
      for (const draw of due) draw();
    }, 0);
  };
  target.addEventListener('pointerdown', () => {
    held = true;
  }, true);
  const release = (): void => {
    held = false;
    settle();
  };
  target.addEventListener('pointerup', release, true);
  target.addEventListener('pointercancel', release, true);
  // a menu closes on a choice, a click elsewhere, Escape or focus leaving it
  for (const type of ['click', 'keyup', 'focusout'] as const) target.addEventListener(type, settle, true);
  return {
    afterGesture: (draw) => {
      if (held || busy()) waiting.push(draw);
      else draw();
    },
  };
}
