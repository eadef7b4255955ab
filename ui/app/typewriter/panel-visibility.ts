// When the panels come and go: a mouse move brings the top bar, the bottom edge brings
// the machine deck, and typing clears both away. One timer at a time decides when they
// leave again.

export const LONG_HIDE_MS = 2500;
export const SHORT_HIDE_MS = 480;
const EDGE_PX = 40;
const PANEL_SLACK_PX = 20;
const MOVE_PX = 6;

export interface PanelVisibility {
  showTopPanel(): void;
  showBottomPanel(): void;
  hideBothPanels(): void;
  toggleTopPanel(): void;
  /** The keyboard is in a panel, or a menu hangs from one: no timer hides the panels until released. */
  holdForFocus(): void;
  /** Released: the panels go after the usual while. */
  releaseFocusHold(): void;
  dispose(): void;
}

export interface PanelVisibilityOptions {
  top: HTMLElement;
  bottom: HTMLElement;
  /** Pointer moves count only while this holds (the typewriter screen is shown). */
  isActive(): boolean;
  target?: Window;
}

const SHOWN = 'is-shown';

export function createPanelVisibility(options: PanelVisibilityOptions): PanelVisibility {
  const { top, bottom } = options;
  const win = options.target ?? window;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let last: { x: number; y: number } | null = null;
  let focusHeld = false;

  const cancelTimer = (): void => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const startTimer = (ms: number, run: () => void): void => {
    cancelTimer();
    if (focusHeld) return;
    timer = setTimeout(() => {
      timer = null;
      run();
    }, ms);
  };
  const isShown = (panel: HTMLElement): boolean => panel.classList.contains(SHOWN);
  // Typing calls this on every strike: an unchanged panel is left untouched, so that no
  // style work follows the keystroke.
  const setShown = (panel: HTMLElement, shown: boolean): void => {
    if (isShown(panel) === shown && panel.inert === !shown) return;
    // a panel that goes takes no keyboard focus with it: the paper has the keys again
    if (!shown && panel.contains(document.activeElement)) (document.activeElement as HTMLElement).blur();
    panel.classList.toggle(SHOWN, shown);
    panel.inert = !shown;
  };

  const inBottomZone = (point: { x: number; y: number } | null): boolean => {
    if (!point) return false;
    if (point.y > win.innerHeight - EDGE_PX) return true;
    if (!isShown(bottom)) return false;
    const box = bottom.getBoundingClientRect();
    return point.x >= box.left && point.x <= box.right && point.y >= box.top - PANEL_SLACK_PX && point.y <= box.bottom + PANEL_SLACK_PX;
  };
  const nearTop = (point: { x: number; y: number } | null): boolean => point !== null && point.y < EDGE_PX;

  const longTimer = (): void =>
    startTimer(LONG_HIDE_MS, () => {
      if (!inBottomZone(last)) setShown(bottom, false);
      if (!nearTop(last)) setShown(top, false);
    });
  const shortTimer = (): void =>
    startTimer(SHORT_HIDE_MS, () => {
      if (!inBottomZone(last)) setShown(bottom, false);
    });

  const showTopPanel = (): void => {
    setShown(top, true);
    longTimer();
  };
  const showBottomPanel = (): void => {
    setShown(bottom, true);
    longTimer();
  };
  const hideBothPanels = (): void => {
    focusHeld = false;
    cancelTimer();
    setShown(top, false);
    setShown(bottom, false);
  };

  const onMove = (event: PointerEvent): void => {
    if (!options.isActive()) return;
    const point = { x: event.clientX, y: event.clientY };
    const dx = last ? Math.abs(point.x - last.x) : 0;
    const dy = last ? Math.abs(point.y - last.y) : 0;
    last = point;
    if (inBottomZone(point)) showBottomPanel();
    else if (isShown(bottom)) shortTimer();
    if (point.y < EDGE_PX || dx > MOVE_PX || dy > MOVE_PX) showTopPanel();
  };
  const onBottomEnter = (): void => {
    showBottomPanel();
    cancelTimer();
  };
  const onBottomLeave = (): void => shortTimer();
  const onTopEnter = (): void => cancelTimer();

  win.addEventListener('pointermove', onMove);
  bottom.addEventListener('pointerenter', onBottomEnter);
  bottom.addEventListener('pointerleave', onBottomLeave);
  top.addEventListener('pointerenter', onTopEnter);
  setShown(top, false);
  setShown(bottom, false);

  return {
    showTopPanel,
    showBottomPanel,
    hideBothPanels,
    toggleTopPanel: () => (isShown(top) ? setShown(top, false) : showTopPanel()),
    holdForFocus: () => {
      focusHeld = true;
      cancelTimer();
    },
    releaseFocusHold: () => {
      if (!focusHeld) return;
      focusHeld = false;
      longTimer();
    },
    dispose: () => {
      cancelTimer();
      win.removeEventListener('pointermove', onMove);
      bottom.removeEventListener('pointerenter', onBottomEnter);
      bottom.removeEventListener('pointerleave', onBottomLeave);
      top.removeEventListener('pointerenter', onTopEnter);
    },
  };
}
