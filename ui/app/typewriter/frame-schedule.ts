// When the machine's picture is brought up to date. A key that comes on its own and in time
// is shown with the next frame, with the carriage's motion. Keys that come on each other's
// heels (a burst, a held key) or late (held up while the machine was busy) are gathered for a
// moment first and shown together without motion: the web view takes no key while it paints,
// and a frame of the moving sheet costs it far more than a key, so a frame, let alone a
// motion of several frames, for every key would leave it painting one key at a time, ever
// further behind. After a late key the carriage goes without motion for a while, so that a
// machine too busy for the motion does not fall behind again at once.

/** Keys closer than this, by their own time stamps, are gathered into one frame. */
export const GATHER_MS = 40;
/** A key handled this much later than keys usually are is late. */
export const LATE_MS = 50;
/** How long after a late key the carriage moves without motion. */
export const STILL_AFTER_LATE_MS = 2000;
/** How long the usual delay of a key is remembered. */
const USUAL_DELAY_WINDOW_MS = 30_000;

export interface FrameScheduleHooks {
  /** Runs a callback before the next frame is drawn. */
  requestFrame(callback: () => void): void;
  setTimer(callback: () => void, ms: number): void;
  /** The page's clock, the one key time stamps are given in. */
  now(): number;
}

export interface FrameSchedule {
  /** A picture is due; `keyTime` is the time stamp of the key that made it due, if a key did. */
  request(keyTime?: number): void;
  /** Makes the picture at once, with whatever is waiting; a frame already asked for then does nothing. */
  presentNow(): void;
}

/**
 * The smallest delay from a key's time stamp to its handling over the last while. A key's
 * time stamp may come from another clock than the page's (the display server's, converted
 * by the web view), so a delay means something only beside the delays of other keys: the
 * smallest is that of a key handled at once.
 */
function usualDelay() {
  // (arrival, delay), delays rising: a sliding minimum
  const window: [number, number][] = [];
  return (arrival: number, delay: number): number => {
    while (window.length > 0 && window[window.length - 1]![1] >= delay) window.pop();
    window.push([arrival, delay]);
    while (window[0]![0] < arrival - USUAL_DELAY_WINDOW_MS) window.shift();
    return window[0]![1];
  };
}

/** `present` receives whether keys were gathered for the picture. */
export function createFrameSchedule(hooks: FrameScheduleHooks, present: (gathered: boolean) => void): FrameSchedule {
  const delays = usualDelay();
  let lastKeyTime: number | null = null;
  let lastLateAt: number | null = null;
  let waiting = false;
  let gathered = false;
  // A frame or timer that a picture made at once has overtaken finds a newer generation and does nothing.
  let generation = 0;
  const run = (): void => {
    waiting = false;
    generation++;
    const keysGathered = gathered;
    gathered = false;
    present(keysGathered);
  };
  const frame = (forGeneration: number): void => {
    if (forGeneration !== generation) return;
    hooks.requestFrame(() => {
      if (forGeneration === generation) run();
    });
  };
  /** Whether the key is to be gathered with others, and whether it may still move the carriage with motion. */
  const timing = (keyTime: number): { gather: boolean; still: boolean } => {
    const now = hooks.now();
    const delay = now - keyTime;
    const late = delay - delays(now, delay) > LATE_MS;
    const onHeels = lastKeyTime !== null && keyTime >= lastKeyTime && keyTime - lastKeyTime < GATHER_MS;
    lastKeyTime = keyTime;
    if (late) lastLateAt = now;
    const settling = lastLateAt !== null && now - lastLateAt < STILL_AFTER_LATE_MS;
    return { gather: late || onHeels, still: late || onHeels || settling };
  };
  return {
    request(keyTime) {
      const { gather, still } = keyTime === undefined ? { gather: false, still: false } : timing(keyTime);
      if (still) gathered = true;
      if (waiting) return;
      waiting = true;
      const forGeneration = generation;
      if (gather) hooks.setTimer(() => frame(forGeneration), GATHER_MS);
      else frame(forGeneration);
    },
    presentNow: run,
  };
}
