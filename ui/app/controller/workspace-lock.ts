// One program at a time on a workspace folder. Two windows (two hosts, two browser tabs,
// or one of each) saving the same books would each write over the other's records, so
// the second one refuses: the folder carries a small lock record that its holder renews
// every few seconds. A record that stops being renewed belongs to a program that is gone
// (closed without releasing, killed, crashed) and is taken over.
import { newId } from '../../model';
import { createKeyedQueue, type StorageBackend } from '../../storage';

export const LOCK_FILE = '.folioloom-lock.json';
export const LOCK_BEAT_MS = 2500;
/** A lock not renewed for this long is stale whatever it says. */
export const LOCK_STALE_MS = 10_000;
/** How long a newcomer watches a fresh lock for a renewal before it counts its owner as gone. */
export const LOCK_WATCH_MS = Math.round(LOCK_BEAT_MS * 1.6);
/** Two programs writing their lock at once: the later write wins, and this long after writing the loser sees it. */
const SETTLE_MS = 200;

export const LOCKED_MESSAGE = 'This workspace folder is open in another folioloom window. Close it there, then try again.';
export const LOCK_LOST_MESSAGE = 'Another folioloom window has taken over this workspace folder. Nothing is saved here until you close it there.';

export interface LockRecord {
  owner: string;
  startedAt: number;
  seenAt: number;
}

export type LockAnswer = { held: true } | { held: false; holder: LockRecord };

export interface LockClock {
  now(): number;
  sleep(ms: number): Promise<void>;
}

const realClock: LockClock = {
  now: () => Date.now(),
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
};

function parseLock(text: string): LockRecord | null {
  try {
    const value = JSON.parse(text) as Partial<LockRecord> | null;
    if (value && typeof value.owner === 'string' && typeof value.seenAt === 'number') {
      return { owner: value.owner, startedAt: typeof value.startedAt === 'number' ? value.startedAt : value.seenAt, seenAt: value.seenAt };
    }
  } catch {
    // a torn or foreign file is no lock: the next write replaces it
  }
  return null;
}

export interface WorkspaceLock {
  readonly owner: string;
  acquire(): Promise<LockAnswer>;
  /** Renews the lock; 'lost' when another program holds it now. */
  beat(): Promise<'held' | 'lost'>;
  release(): Promise<void>;
}

export function createWorkspaceLock(fs: StorageBackend, clock: LockClock = realClock, owner: string = newId()): WorkspaceLock {
  const startedAt = clock.now();
  const read = async (): Promise<LockRecord | null> => ((await fs.exists(LOCK_FILE)) ? parseLock(await fs.read(LOCK_FILE)) : null);
  const write = (): Promise<void> => fs.write(LOCK_FILE, JSON.stringify({ owner, startedAt, seenAt: clock.now() }));

  const acquire = async (): Promise<LockAnswer> => {
    const found = await read();
    if (found && found.owner !== owner && clock.now() - found.seenAt < LOCK_STALE_MS) {
      // A fresh lock: its owner is alive only if it renews it while we watch.
      await clock.sleep(LOCK_WATCH_MS);
      const again = await read();
      if (again && again.owner !== owner && (again.seenAt !== found.seenAt || again.owner !== found.owner)) return { held: false, holder: again };
    }
    await write();
    await clock.sleep(SETTLE_MS);
    const mine = await read();
    if (mine && mine.owner !== owner) return { held: false, holder: mine };
    return { held: true };
  };

  // A renewal and the release run one after the other, and nothing is renewed once the lock
  // is let go: a renewal still writing as the release removes the file would leave it behind,
  // and the next start would wait for a window that has closed.
  let released = false;
  const queue = createKeyedQueue();
  const inTurn = <T>(step: () => Promise<T>): Promise<T> => queue.run(LOCK_FILE, step);

  const beat = (): Promise<'held' | 'lost'> =>
    inTurn(async () => {
      if (released) return 'held';
      const found = await read();
      if (found && found.owner !== owner) return 'lost';
      await write();
      return 'held';
    });

  const release = (): Promise<void> => {
    released = true;
    return inTurn(async () => {
      const found = await read();
      if (found && found.owner === owner) await fs.remove(LOCK_FILE);
    });
  };

  return { owner, acquire, beat, release };
}

/**
 * Renews the lock every few seconds until the returned stop is called. `onLost` is told,
 * once, when another program holds the folder now; a renewal that fails is left to the
 * next save, which reports the failure with its file.
 */
export function keepLockAlive(lock: WorkspaceLock, onLost: () => void): () => void {
  let beating = false;
  let stopped = false;
  const timer = setInterval(() => {
    if (beating) return;
    beating = true;
    void lock
      .beat()
      .then((answer) => {
        if (answer === 'held' || stopped) return;
        stop();
        onLost();
      })
      .catch(() => undefined)
      .finally(() => {
        beating = false;
      });
  }, LOCK_BEAT_MS);
  const stop = (): void => {
    stopped = true;
    clearInterval(timer);
  };
  return stop;
}
