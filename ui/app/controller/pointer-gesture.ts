// Whether the writer holds a pointer button down: a drag on the desk or the outline is
// under way. A drawing that is not the writer's own doing (what opening a book reads in
// the background) waits until the gesture is over, as a new screen under a drag would
// take the dragged card and the place it is dropped away.

export interface PointerGesture {
  /** Runs `draw` now, or once the pointer held down is let go and the drop is handled. */
  afterGesture(draw: () => void): void;
}

export function watchPointerGesture(target: Window = window): PointerGesture {
  let held = false;
  let waiting: (() => void)[] = [];
  target.addEventListener('pointerdown', () => {
    held = true;
  }, true);
  const release = (): void => {
    held = false;
    if (waiting.length === 0) return;
    const due = waiting;
    waiting = [];
    // after every handler of the release, the drop among them
    setTimeout(() => {
      for (const draw of due) draw();
    }, 0);
  };
  target.addEventListener('pointerup', release, true);
  target.addEventListener('pointercancel', release, true);
  return {
    afterGesture: (draw) => {
      if (held) waiting.push(draw);
      else draw();
    },
  };
}
