import { describe, expect, it } from 'vitest';
import { useTestWorkspace } from '../../storage/test-support/workspace';
import { createWorkspaceLock, LOCK_BEAT_MS, LOCK_FILE, LOCK_STALE_MS, type LockClock } from './workspace-lock';

/** A clock the test moves; sleeping moves it too, and runs what another program does meanwhile. */
function testClock(start = 1_000_000): LockClock & { at: number; during: ((at: number) => Promise<void>) | null } {
  const clock = {
    at: start,
    during: null as ((at: number) => Promise<void>) | null,
    now: () => clock.at,
    sleep: async (ms: number) => {
      clock.at += ms;
      await clock.during?.(clock.at);
    },
  };
  return clock;
}

describe('workspace lock', () => {
  const ws = useTestWorkspace();

  it('lets one program hold the folder and refuses a second one while the first renews it', async () => {
    const clock = testClock();
    const first = createWorkspaceLock(ws.backend, clock, 'first');
    expect(await first.acquire()).toEqual({ held: true });
    const second = createWorkspaceLock(ws.backend, clock, 'second');
    clock.during = async () => {
      await first.beat();
    };
    const answer = await second.acquire();
    expect(answer.held).toBe(false);
    expect(JSON.parse(await ws.disk(LOCK_FILE)).owner).toBe('first');
    // the refused one wrote nothing: the first still renews its own lock
    expect(await first.beat()).toBe('held');
  });

  it('takes over a lock its owner stopped renewing, at once when it is stale and after watching it when fresh', async () => {
    const clock = testClock();
    const gone = createWorkspaceLock(ws.backend, clock, 'killed');
    await gone.acquire();
    const next = createWorkspaceLock(ws.backend, clock, 'restarted');
    const before = clock.at;
    expect(await next.acquire()).toEqual({ held: true });
    expect(clock.at - before).toBeGreaterThanOrEqual(LOCK_BEAT_MS);
    expect(await gone.beat()).toBe('lost');

    clock.at += LOCK_STALE_MS + 1;
    const third = createWorkspaceLock(ws.backend, clock, 'third');
    const waited = clock.at;
    expect(await third.acquire()).toEqual({ held: true });
    expect(clock.at - waited).toBeLessThan(LOCK_BEAT_MS);
  });

  it('replaces a torn lock file, and removes only its own lock when released', async () => {
    await ws.backend.write(LOCK_FILE, '{"owner": "half');
    const clock = testClock();
    const mine = createWorkspaceLock(ws.backend, clock, 'mine');
    expect(await mine.acquire()).toEqual({ held: true });
    const other = createWorkspaceLock(ws.backend, clock, 'other');
    await other.release();
    expect(await ws.backend.exists(LOCK_FILE)).toBe(true);
    await mine.release();
    expect(await ws.backend.exists(LOCK_FILE)).toBe(false);
  });

  it('leaves no lock behind when released while a renewal is still writing it, nor renews it afterwards', async () => {
    const mine = createWorkspaceLock(ws.backend, testClock(), 'mine');
    await mine.acquire();
    const renewal = mine.beat();
    await mine.release();
    await renewal;
    await mine.beat();
    expect(await ws.backend.exists(LOCK_FILE)).toBe(false);
  });
});
