// One queue per key: operations under the same key run one after the other in call
// order, each after the previous one has settled (succeeded or failed); operations
// under different keys do not wait for each other. The store keys it by book folder,
// the housekeeping files by book, the folder-handle backend by nothing at all.
export interface KeyedQueue {
  run<T>(key: string, operation: () => Promise<T>): Promise<T>;
}

export function createKeyedQueue(): KeyedQueue {
  const tails = new Map<string, Promise<unknown>>();
  return {
    run(key, operation) {
      const previous = tails.get(key) ?? Promise.resolve();
      const run = previous.then(operation, operation);
      const settled = run.catch(() => undefined);
      tails.set(key, settled);
      void settled.then(() => {
        if (tails.get(key) === settled) tails.delete(key);
      });
      return run;
    },
  };
}

// Module-wide, keyed by the owner: everyone holding the owner shares its queue, and the
// queue goes with the owner.
const byOwner = new WeakMap<object, KeyedQueue>();

/** The queue that belongs to an object (a backend), shared by everyone holding that object. */
export function queueOf(owner: object): KeyedQueue {
  let queue = byOwner.get(owner);
  if (!queue) {
    queue = createKeyedQueue();
    byOwner.set(owner, queue);
  }
  return queue;
}
