// The stack lookup of the open book, read once when the book is opened (it reads every
// sheet of the book). After that every change that touches a stack (glue, unstack, cut,
// restore, an eject) updates the lookup itself, so a render needs no new reading; what
// such changes set while the lookup is being read wins over what was read.
import type { OpenBook } from '../../model';
import { buildStackLookup } from '../book-actions';
import type { ControllerState } from './state';

export interface StackLookups {
  /** Reads the open book's stack lookup once; later changes keep it current themselves. */
  ensure(): Promise<void>;
  /** A book (newly loaded, or loaded again) becomes the open one, with a lookup of its own. */
  adopt(open: OpenBook): void;
}

export function createStackLookups(state: ControllerState): StackLookups {
  let lookupBuild: { book: OpenBook; done: Promise<void> } | null = null;

  return {
    ensure: () => {
      const store = state.store;
      const open = state.openBook;
      if (!store || !open) return Promise.resolve();
      if (lookupBuild?.book === open) return lookupBuild.done;
      const lookup = state.stackLookup;
      const done = buildStackLookup(store, open).then((built) => {
        for (const [id, stackId] of built) if (!lookup.has(id)) lookup.set(id, stackId);
      });
      lookupBuild = { book: open, done };
      // a failed reading is read again at the next need
      done.catch(() => {
        if (lookupBuild?.done === done) lookupBuild = null;
      });
      return done;
    },
    adopt: (open) => {
      state.openBook = open;
      state.session = null;
      state.stackLookup = new Map();
      lookupBuild = null;
    },
  };
}
