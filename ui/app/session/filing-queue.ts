// Filing that failed (an ejected sheet whose save or filing did not reach the disk) is
// tried again before every later save of the session, so an ejected sheet is never dropped.

export interface FilingQueue {
  /** Adds a filing; it runs with the next `fileAll`. */
  push(filing: () => Promise<void>): void;
  /** Runs every filing still due, oldest first; one that fails stays due and ends the call. */
  fileAll(): Promise<void>;
}

export function createFilingQueue(): FilingQueue {
  const unfiled: (() => Promise<void>)[] = [];
  return {
    push: (filing) => {
      unfiled.push(filing);
    },
    fileAll: async () => {
      while (unfiled.length > 0) {
        await unfiled[0]!();
        unfiled.shift();
      }
    },
  };
}
