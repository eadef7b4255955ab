import { describe, expect, it } from 'vitest';
import { GATHER_MS, LATE_MS, STILL_AFTER_LATE_MS, createFrameSchedule } from './frame-schedule';

/** A page's frames, timers and clock that move only when the test moves them. */
function fakePage() {
  let now = 0;
  let frames: (() => void)[] = [];
  let timers: { at: number; run: () => void }[] = [];
  const presented: { at: number; gathered: boolean }[] = [];
  const schedule = createFrameSchedule(
    {
      requestFrame: (callback) => frames.push(callback),
      setTimer: (callback, ms) => timers.push({ at: now + ms, run: callback }),
      now: () => now,
    },
    (gathered) => presented.push({ at: now, gathered }),
  );
  /** Moves the clock on, running the timers that come due and then the frames asked for. */
  const advance = (ms: number): void => {
    now += ms;
    const due = timers.filter((t) => t.at <= now);
    timers = timers.filter((t) => t.at > now);
    for (const timer of due) timer.run();
    const running = frames;
    frames = [];
    for (const frame of running) frame();
  };
  return { schedule, presented, advance, waitingFrames: () => frames.length + timers.length };
}

describe('frame schedule', () => {
  it('shows a key typed on its own with the next frame, with motion', () => {
    const page = fakePage();
    page.schedule.request(0);
    page.advance(16);
    expect(page.presented).toEqual([{ at: 16, gathered: false }]);
  });

  it('gathers keys that come on each other’s heels into one frame shown without motion', () => {
    const page = fakePage();
    page.schedule.request(0);
    page.advance(16);
    for (let key = 1; key <= 5; key++) {
      page.schedule.request(16 + key * 2);
      page.advance(2);
    }
    expect(page.presented).toHaveLength(1);
    page.advance(GATHER_MS);
    expect(page.presented).toEqual([
      { at: 16, gathered: false },
      { at: 16 + 10 + GATHER_MS, gathered: true },
    ]);
  });

  it('shows a late key without motion, and keeps the carriage still for a while after it', () => {
    const page = fakePage();
    // time stamps from another clock, half a second ahead of the page's: only differences count
    const stamp = (pageTime: number) => pageTime + 500;
    page.advance(1000);
    page.schedule.request(stamp(1000));
    page.advance(16);
    // typed 100 ms after the first key, handled LATE_MS + 16 ms later than keys usually are
    page.advance(100 + LATE_MS);
    page.schedule.request(stamp(1000 + 100));
    page.advance(GATHER_MS);
    // in time again, but soon after the late one
    page.advance(100);
    page.schedule.request(stamp(1000 + 16 + 100 + LATE_MS + GATHER_MS + 100));
    page.advance(16);
    // in time, long after it
    page.advance(STILL_AFTER_LATE_MS);
    page.schedule.request(stamp(1000 + 16 + 100 + LATE_MS + GATHER_MS + 100 + 16 + STILL_AFTER_LATE_MS));
    page.advance(16);
    expect(page.presented.map((p) => p.gathered)).toEqual([false, true, true, false]);
  });

  it('makes a picture asked for at once without a second one when the frame comes', () => {
    const page = fakePage();
    page.schedule.request(0);
    page.schedule.presentNow();
    page.advance(16);
    expect(page.presented).toEqual([{ at: 0, gathered: false }]);
    page.schedule.request(500);
    page.advance(16);
    expect(page.presented).toHaveLength(2);
  });

  it('shows what no key asked for (a panel, the knob) with the next frame', () => {
    const page = fakePage();
    page.schedule.request();
    page.schedule.request();
    page.advance(16);
    expect(page.presented).toEqual([{ at: 16, gathered: false }]);
    expect(page.waitingFrames()).toBe(0);
  });
});
