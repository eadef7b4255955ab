// One program at a time on a workspace folder. Two windows (two hosts, two browser tabs,
// or one of each) saving the same books would each write over the other's records, so
// the second one refuses: the folder carries a small lock record that its holder renews
// every few seconds. A record that stops being renewed belongs to a program that is gone
// (closed without releasing, killed, crashed) and is taken over.
import { newId } from '../../model';
import { createKeyedQueue, currentHost, hostErrorCode, isPersistError, persistError, syncCopyOf, type StorageBackend } from '../../storage';

export const LOCK_FILE = '.folioloom-lock.json';
export const LOCK_BEAT_MS = 2500;
/** A lock not renewed for this long is stale whatever it says. */
export const LOCK_STALE_MS = 10_000;
/** How long a newcomer watches a fresh lock for a renewal before it counts its owner as gone. */
export const LOCK_WATCH_MS = Math.round(LOCK_BEAT_MS * 1.6);
/**
 * The lock is taken by creating its file, which only one program can do; one that takes
 * over a stale lock removes it first, and two doing that at once both create in turn: this
 * long after creating, each reads the lock again and the one whose record is not there
 * gives way.
 */
const SETTLE_MS = 200;
/** A lock record is a few dozen bytes; anything much larger is not one. */
const LOCK_READ_LIMIT = 64 * 1024;

export const LOCKED_MESSAGE = 'This workspace folder is open in another folioloom window. Close it there, then try again.';
/** A fresh lock of another computer: the folder is kept in step by a sync program and open over there. */
export const openElsewhereMessage = (computer: string): string =>
  `This workspace folder is open on ${computer}. Close folioloom there and let your sync program finish, then try again. If you open it here anyway, what you change on both computers is kept, and anything changed on both is shown to you.`;
export const lockUnusableMessage = (what: string): string =>
  `The workspace folder's lock file ${LOCK_FILE} cannot be used: ${what}. Remove it or move it away (folioloom makes it again), then try again.`;

const UNUSABLE: Partial<Record<string, string>> = {
  'not-regular-file': 'it is not a plain file',
  escapes: 'it is a link to somewhere outside the workspace folder',
  'too-large': 'it is far larger than a lock file ever is',
  'name-too-long': 'its name cannot be used here',
};

/** A failure on the lock file that says which file and what to do, where the cause is the file itself. */
function lockFailure(failure: unknown): unknown {
  const code = hostErrorCode(failure);
  const what = code === null ? undefined : UNUSABLE[code];
  return what ? persistError(LOCK_FILE, failure, { human: lockUnusableMessage(what) }) : failure;
}

/** Whether the failure leaves the chosen folder the writer's choice, to try again once the cause is gone. */
export function keepsFolderChoice(failure: unknown): boolean {
  return isPersistError(failure) && (failure.message === LOCKED_MESSAGE || failure.path === LOCK_FILE || isOpenElsewhere(failure));
}

/** Whether the failure is a lock of another computer, which the writer may open anyway. */
export function isOpenElsewhere(failure: unknown): boolean {
  return isPersistError(failure) && failure.path === LOCK_ELSEWHERE;
}
/** The path a refusal for another computer's lock names: the lock file, told apart from its other troubles. */
const LOCK_ELSEWHERE = `${LOCK_FILE} `;

export function openElsewhereFailure(computer: string): Error {
  return persistError(LOCK_ELSEWHERE, undefined, { human: openElsewhereMessage(computer) });
}

export const LOCK_LOST_MESSAGE =
  'Another folioloom window, on this computer or another, has taken over this workspace folder. What you type here is kept in memory and saved as soon as the folder is free again: close the book there, and this window saves it.';

export interface LockRecord {
  owner: string;
  startedAt: number;
  seenAt: number;
  /** The computer the window runs on, where it is known; absent in locks of older builds. */
  computer?: string;
}

export type LockAnswer = { held: true } | { held: false; holder: LockRecord };

/** This computer's name as the host knows it, or '' (in a browser, or an older host). */
export async function thisComputer(): Promise<string> {
  const host = currentHost();
  if (!host) return '';
  try {
    const info = (await host('app_info', {})) as { computer?: unknown } | null;
    return typeof info?.computer === 'string' ? info.computer : '';
  } catch {
    return '';
  }
}

/** Whether a lock was taken on another computer than this one (both named). */
export function isFromElsewhere(holder: LockRecord, computer: string): boolean {
  return computer !== '' && holder.computer !== undefined && holder.computer !== '' && holder.computer !== computer;
}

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
      const record: LockRecord = { owner: value.owner, startedAt: typeof value.startedAt === 'number' ? value.startedAt : value.seenAt, seenAt: value.seenAt };
      if (typeof value.computer === 'string') record.computer = value.computer;
      return record;
    }
  } catch {
    // a torn or foreign file is no lock: the next write replaces it
  }
  return null;
}

export interface WorkspaceLock {
  readonly owner: string;
  /**
   * Takes the lock. A fresh lock of this computer's other window refuses; one of another
   * computer refuses at once (its renewals reach here only as fast as the sync program
   * brings them), unless `evenFromElsewhere`: then it is taken over.
   */
  acquire(options?: { evenFromElsewhere?: boolean }): Promise<LockAnswer>;
  /** Renews the lock; 'lost' when another program holds it now. */
  beat(): Promise<'held' | 'lost'>;
  release(): Promise<void>;
}

export function createWorkspaceLock(fs: StorageBackend, clock: LockClock = realClock, owner: string = newId(), computer = ''): WorkspaceLock {
  const startedAt = clock.now();
  const record = (): string => JSON.stringify({ owner, startedAt, seenAt: clock.now(), ...(computer ? { computer } : {}) });

  /** The lock on disk: 'none' when there is no file, null when it holds no lock record (torn, foreign, not text). */
  const read = async (): Promise<LockRecord | null | 'none'> => {
    try {
      if (!(await fs.exists(LOCK_FILE))) return 'none';
      return parseLock(await fs.read(LOCK_FILE, { maxBytes: LOCK_READ_LIMIT }));
    } catch (failure) {
      const code = hostErrorCode(failure);
      if (code === 'not-found') return 'none';
      if (code === 'invalid-utf8') return null;
      throw lockFailure(failure);
    }
  };
  const create = (): Promise<boolean> => fs.createExclusive(LOCK_FILE, record()).catch((failure: unknown) => Promise.reject(lockFailure(failure)));
  const mine = (found: LockRecord | null | 'none'): boolean => found !== null && found !== 'none' && found.owner === owner;
  const write = (): Promise<void> => fs.write(LOCK_FILE, record());

  /**
   * Copies of the lock that a sync program made when two computers wrote it: a lock is
   * only the live file, and a copy of it would never be renewed nor removed.
   */
  const removeSyncCopies = async (): Promise<void> => {
    for (const entry of await fs.list('').catch(() => [])) {
      if (!entry.is_dir && syncCopyOf(entry.name)?.original === LOCK_FILE) await fs.remove(entry.name).catch(() => undefined);
    }
  };

  // Opened here anyway while another computer had the folder: until that window reads this
  // lock and gives way, the sync program keeps bringing back its renewals. Those do not take
  // the folder from the writer who chose this computer; a window of this computer still does.
  let tookOverElsewhere = false;

  const acquire = async (options: { evenFromElsewhere?: boolean } = {}): Promise<LockAnswer> => {
    await removeSyncCopies();
    for (let attempt = 0; attempt < 4; attempt++) {
      if (await create()) {
        await clock.sleep(SETTLE_MS);
        const after = await read();
        if (mine(after)) return { held: true };
        if (after !== null && after !== 'none') return { held: false, holder: after };
        continue;
      }
      const found = await read();
      if (found === 'none') continue;
      if (found && found.owner !== owner && isFromElsewhere(found, computer)) {
        if (!options.evenFromElsewhere) return { held: false, holder: found };
        // the writer chose to open it here anyway: the other computer's window finds the lock taken at its next renewal
        await write();
        tookOverElsewhere = true;
        return { held: true };
      }
      if (found && found.owner !== owner && clock.now() - found.seenAt < LOCK_STALE_MS) {
        // A fresh lock: its owner is alive only if it renews it while we watch.
        await clock.sleep(LOCK_WATCH_MS);
        const again = await read();
        if (again === 'none') continue;
        if (again && again.owner !== owner && (again.seenAt !== found.seenAt || again.owner !== found.owner)) return { held: false, holder: again };
      }
      // Stale, damaged or no longer renewed: taken over, unless it changed since it was judged.
      const now = await read();
      const same = now === found || (now !== null && now !== 'none' && found !== null && now.owner === found.owner && now.seenAt === found.seenAt);
      if (!same) continue;
      await fs.remove(LOCK_FILE).catch((failure: unknown) => {
        if (hostErrorCode(failure) !== 'not-found') throw failure;
      });
    }
    const holder = await read();
    if (holder !== null && holder !== 'none' && holder.owner !== owner) return { held: false, holder };
    throw persistError(LOCK_FILE, undefined, { human: lockUnusableMessage('it changes faster than it can be taken') });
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
      if (found && found !== 'none' && found.owner !== owner && !(tookOverElsewhere && isFromElsewhere(found, computer))) return 'lost';
      await write();
      return 'held';
    });

  const release = (): Promise<void> => {
    released = true;
    return inTurn(async () => {
      if (mine(await read())) await fs.remove(LOCK_FILE);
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
