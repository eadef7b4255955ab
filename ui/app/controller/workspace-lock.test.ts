import { execFileSync } from 'node:child_process';
import { mkdirSync, symlinkSync, truncateSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { HostCommandBackend, isPersistError, type StorageBackend } from '../../storage';
import { startWsRunner } from '../../storage/test-support/ws-runner';
import { useTestWorkspace } from '../../storage/test-support/workspace';
import { createWorkspaceLock, isFromElsewhere, keepsFolderChoice, LOCK_BEAT_MS, LOCK_FILE, LOCK_STALE_MS, type LockClock, type LockRecord } from './workspace-lock';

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

  it('names the computer, refuses another computer\u2019s lock at once unless opened anyway, and takes over its own computer\u2019s dead window as before', async () => {
    const clock = testClock();
    const desk = createWorkspaceLock(ws.backend, clock, 'desk', 'desk-pc');
    expect(await desk.acquire()).toEqual({ held: true });
    expect(JSON.parse(await ws.disk(LOCK_FILE))).toMatchObject({ owner: 'desk', computer: 'desk-pc' });
    // a lock the sync program brought over, not renewed here since: still another computer's
    clock.at += LOCK_STALE_MS * 3;
    const laptop = createWorkspaceLock(ws.backend, clock, 'laptop', 'laptop');
    const answer = await laptop.acquire();
    expect(answer).toEqual({ held: false, holder: expect.objectContaining({ owner: 'desk', computer: 'desk-pc' }) });
    expect(isFromElsewhere((answer as { holder: LockRecord }).holder, 'laptop')).toBe(true);
    expect(await laptop.acquire({ evenFromElsewhere: true })).toEqual({ held: true });
    // the sync program brings back a renewal the desk made before it saw the laptop's lock:
    // the laptop, opened there on the writer's word, keeps the folder and writes its own again
    const deskRenewal = JSON.stringify({ owner: 'desk', startedAt: 1, seenAt: clock.at, computer: 'desk-pc' });
    await ws.backend.write(LOCK_FILE, deskRenewal);
    expect(await laptop.beat()).toBe('held');
    expect(JSON.parse(await ws.disk(LOCK_FILE)).owner).toBe('laptop');
    expect(await desk.beat()).toBe('lost');
    // a window of this very computer that died is taken over after watching, as ever, and
    // the laptop's first window then gives way to it
    const again = createWorkspaceLock(ws.backend, clock, 'laptop-again', 'laptop');
    expect(await again.acquire()).toEqual({ held: true });
    expect(await laptop.beat()).toBe('lost');
  });

  it('removes the copies of the lock a sync program made, and keeps every other file', async () => {
    const copy = '.folioloom-lock.sync-conflict-20261216-051500-ABCDEF7.json';
    await ws.backend.write(copy, JSON.stringify({ owner: 'elsewhere', startedAt: 1, seenAt: 1, computer: 'laptop' }));
    await ws.backend.write('notes.sync-conflict-20261216-051500-ABCDEF7.md', 'kept');
    const lock = createWorkspaceLock(ws.backend, testClock(), 'here', 'desk-pc');
    expect(await lock.acquire()).toEqual({ held: true });
    expect(await ws.names('')).toEqual([LOCK_FILE, 'notes.sync-conflict-20261216-051500-ABCDEF7.md']);
  });

  it('reads a lock without a computer, as older builds write it, as this computer\u2019s', async () => {
    const clock = testClock();
    await ws.backend.write(LOCK_FILE, JSON.stringify({ owner: 'old', startedAt: clock.at, seenAt: clock.at }));
    const lock = createWorkspaceLock(ws.backend, clock, 'new', 'desk-pc');
    expect(await lock.acquire()).toEqual({ held: true });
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

  it.each([
    ['a folder', (file: string) => mkdirSync(file)],
    ['a link to a file outside', (file: string) => symlinkSync('/etc/hostname', file)],
    ['a FIFO', (file: string) => execFileSync('mkfifo', [file])],
    ['an 8 GB sparse file', (file: string) => (writeFileSync(file, ''), truncateSync(file, 8 * 1024 ** 3))],
  ])('refuses a lock file that is %s with words naming it and what to do, keeping the folder chosen', async (_label, make) => {
    make(path.join(ws.root, LOCK_FILE));
    const failure = await createWorkspaceLock(ws.backend, testClock(), 'mine').acquire().catch((error: unknown) => error);
    expect(isPersistError(failure)).toBe(true);
    expect((failure as Error).message).toMatch(/^The workspace folder's lock file \.folioloom-lock\.json cannot be used: .+\. Remove it or move it away \(folioloom makes it again\), then try again\.$/);
    expect(keepsFolderChoice(failure)).toBe(true);
  });

  it('takes over a lock file that is not text, as any damaged one', async () => {
    writeFileSync(path.join(ws.root, LOCK_FILE), Buffer.from([0x7b, 0xff, 0xfe, 0x22]));
    expect(await createWorkspaceLock(ws.backend, testClock(), 'mine').acquire()).toEqual({ held: true });
    expect(JSON.parse(await ws.disk(LOCK_FILE)).owner).toBe('mine');
  });
});

/** Real time, four times faster: the programs' renewals and watches keep their proportions, with room for a loaded machine. */
const SPEED = 4;
function fastClock(): LockClock {
  const start = Date.now();
  return {
    now: () => start + (Date.now() - start) * SPEED,
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms / SPEED)),
  };
}

/** A disk under load: every write takes up to 300 ms (of the programs' time) before it lands. */
function slowDisk(backend: StorageBackend): StorageBackend {
  const late = <T>(step: () => Promise<T>) => new Promise<T>((resolve, reject) => setTimeout(() => step().then(resolve, reject), (Math.random() * 300) / SPEED));
  return Object.assign(Object.create(backend) as StorageBackend, {
    write: (p: string, text: string) => late(() => backend.write(p, text)),
    createExclusive: (p: string, text: string) => late(() => backend.createExclusive(p, text)),
    remove: (p: string) => late(() => backend.remove(p)),
  });
}

describe('two programs starting on one folder at the same moment', () => {
  const ws = useTestWorkspace();

  it('never both hold the lock', async () => {
    // two hosts: two runners, each with its own backend, racing on real files
    const runners = [startWsRunner({ recordCalls: false }), startWsRunner({ recordCalls: false })];
    try {
      let bothHeld = 0;
      const rounds = Number(process.env.FOLIOLOOM_LOCK_ROUNDS ?? 14);
      for (let round = 0; round < rounds; round++) {
        const folder = path.join(ws.root, `round-${round}`);
        mkdirSync(folder);
        const clock = fastClock();
        const locks = runners.map((runner, i) => createWorkspaceLock(slowDisk(new HostCommandBackend(folder, runner.invoke)), clock, `program-${i}`));
        // a holder renews as the program does, so the other sees it alive
        const beats: ReturnType<typeof setInterval>[] = [];
        const answers = await Promise.all(
          locks.map(async (lock, i) => {
            // the second starts up to 600 ms (of the programs' time) after the first
            if (i === 1) await new Promise((resolve) => setTimeout(resolve, ((round % 7) * 100) / SPEED));
            const answer = await lock.acquire();
            if (answer.held) beats.push(setInterval(() => void lock.beat(), LOCK_BEAT_MS / SPEED));
            return answer;
          }),
        );
        beats.forEach(clearInterval);
        const held = answers.filter((answer) => answer.held).length;
        if (held !== 1) bothHeld++;
        const owner = JSON.parse(await ws.disk(`round-${round}/${LOCK_FILE}`)).owner as string;
        expect(answers[Number(owner.slice(-1))]!.held, `round ${round}: the lock on disk is its holder's`).toBe(true);
      }
      expect(bothHeld).toBe(0);
    } finally {
      await Promise.all(runners.map((runner) => runner.close()));
    }
  }, 90_000);
});
