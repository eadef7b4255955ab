export const DEBOUNCE_MS = 1000;
export const PERIODIC_FLUSH_MS = 5000;

export type PersistCallback = () => Promise<void>;

export interface AutosaveHooks {
  /** Where the loss of window focus is heard. */
  focusTarget: EventTarget | null;
  /** Runs one save of the writer's changes: the store marks the open book pending around `persist`. */
  save(persist: PersistCallback): Promise<void>;
  onError(failure: unknown): void;
  /** A pass saved everything it set out to: a trouble told before is over. */
  onSaved?(): void;
}

/**
 * The automatic save: a dirty flag, a short debounce after the last change, a periodic
 * check and a save when the window loses focus, all through one flush loop that never
 * runs twice at once. Its state is its own; the store shows it read-only.
 */
export interface Autosave {
  readonly dirty: boolean;
  readonly flushing: Promise<void> | null;
  watch(persist: PersistCallback): void;
  markDirty(): void;
  flush(): Promise<void> | undefined;
  close(): void;
}

export function createAutosave(hooks: AutosaveHooks): Autosave {
  let dirty = false;
  let persist: PersistCallback | null = null;
  let debounce: ReturnType<typeof setTimeout> | null = null;
  let periodic: ReturnType<typeof setInterval> | null = null;
  let running: Promise<void> | null = null;

  // timers and focus loss have no one to hand a failure to; the loop already reported it
  const saveQuietly = () => void start(false)?.catch(() => undefined);
  const onBlur = () => saveQuietly();

  // A pass started by a timer or the loss of focus saves once: changes made while it ran wait
  // for the next check, so that typing without a pause is saved every few seconds rather
  // than by one save after another. A flush asked for by the program saves until nothing
  // is due, and makes a running pass do so too.
  let untilClean = false;

  async function loop(): Promise<void> {
    do {
      dirty = false;
      try {
        await hooks.save(persist!);
      } catch (failure) {
        // the writer's changes are still in memory: keep them due for the next attempt
        dirty = true;
        hooks.onError(failure);
        throw failure;
      }
      hooks.onSaved?.();
    } while (dirty && persist && untilClean);
  }

  function start(clean: boolean): Promise<void> | undefined {
    if (!persist) return undefined;
    if (clean) untilClean = true;
    if (!running) {
      untilClean = clean;
      const started = loop();
      running = started;
      const done = () => {
        if (running === started) running = null;
      };
      started.then(done, done);
    }
    return running;
  }

  function flush(): Promise<void> | undefined {
    return start(true);
  }

  return {
    get dirty() {
      return dirty;
    },
    get flushing() {
      return running;
    },
    watch(callback) {
      persist = callback;
      if (!periodic) {
        periodic = setInterval(() => {
          if (dirty) saveQuietly();
        }, PERIODIC_FLUSH_MS);
        hooks.focusTarget?.addEventListener('blur', onBlur);
      }
    },
    markDirty() {
      dirty = true;
      if (debounce) clearTimeout(debounce);
      debounce = setTimeout(() => {
        debounce = null;
        saveQuietly();
      }, DEBOUNCE_MS);
    },
    flush,
    close() {
      if (debounce) clearTimeout(debounce);
      if (periodic) clearInterval(periodic);
      debounce = null;
      periodic = null;
      hooks.focusTarget?.removeEventListener('blur', onBlur);
    },
  };
}
