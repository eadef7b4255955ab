import type { ReadOptions, StorageBackend } from './backend';
import { nameInPath } from './layout';
import { isInTheWay } from './record-files';

/** How many reads run ahead of the one being used: enough to keep the backend busy. */
export const READ_AHEAD = 8;

/**
 * Reads a list of files a few ahead of their use, so that the backend reads the next
 * files while the caller works on the one before. A null path is not read and yields
 * null. Only for files nothing writes until their turn has come: a read started early
 * sees the file as it was then.
 */
export function readAhead(
  backend: StorageBackend,
  paths: readonly (string | null)[],
  depth = READ_AHEAD,
  options?: ReadOptions,
): (index: number) => Promise<string | null> {
  const started: Promise<string | null>[] = [];
  const startUpTo = (end: number) => {
    while (started.length < Math.min(end, paths.length)) {
      const path = paths[started.length];
      const reading = path === null || path === undefined ? Promise.resolve(null) : backend.read(path, options);
      // a read started ahead and never asked for must not surface as an unhandled failure
      reading.catch(() => undefined);
      started.push(reading);
    }
  };
  return (index) => {
    startUpTo(index + 1 + depth);
    return started[index] ?? Promise.resolve(null);
  };
}

/**
 * The names in a folder, or none when it does not exist, or when something else stands
 * in its place (a file, a link out of the workspace): then nothing is read from it, and
 * the mirror write sets that aside.
 */
export async function namesIn(backend: StorageBackend, folder: string): Promise<Set<string>> {
  try {
    if (!(await backend.exists(folder))) return new Set();
    return new Set((await backend.list(folder)).map((entry) => entry.name));
  } catch (failure) {
    if (isInTheWay(failure)) return new Set();
    throw failure;
  }
}

/**
 * Whether something exists at the path, answered from its folder's listing when the
 * name is there. A name missing from the listing is asked about directly: file systems
 * that fold letter case or Unicode forms list a name in their own spelling.
 */
export async function presentAt(backend: StorageBackend, listed: ReadonlySet<string>, path: string): Promise<boolean> {
  return listed.has(nameInPath(path)) || backend.exists(path);
}
