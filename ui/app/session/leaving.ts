// Leaving the typewriter: the sheet in the machine is saved and filed where the session
// came from, and the book screen shows that place; and ending a session before another
// begins, which files a sheet left in the machine back where it was taken from.
import { sheetText } from '../../core';
import type { Ejecting } from './eject';
import type { FilingQueue } from './filing-queue';
import type { LiveSheet } from './live-sheet';
import { applyFiled, hasText, sessionBook, type SessionContext } from './session-context';
import { fileBackLiveSheet, isRemovedSheet, placeInOrder } from './session-record';

export interface Leaving {
  /** "Set manuscript aside": saves, files and shows the book where the session came from. */
  leaveTypewriter(): Promise<void>;
  /** Files the sheet left in the machine back where it came from; the session ends. */
  endSession(): Promise<void>;
}

export function createLeaving(ctx: SessionContext, queue: FilingQueue, eject: Ejecting, live: LiveSheet): Leaving {
  const { state, machine } = ctx;

  const endSession = async (): Promise<void> => {
    const found = sessionBook(state);
    if (!found || eject.ejecting) return;
    await queue.fileAll();
    // the engine still holds the session's sheet: nothing else goes into the machine meanwhile
    const removed = isRemovedSheet(state.cutList, found.session.liveSheetId);
    const filed = fileBackLiveSheet(found.open.order, found.open.desk, found.session, !removed && hasText(sheetText(machine.engine.sheet)));
    if (filed.orderChanged || filed.deskChanged) {
      await applyFiled(state, filed);
      found.store.markDirty();
    }
  };

  const leaveTypewriter = async (): Promise<void> => {
    ctx.settleInput?.();
    const found = sessionBook(state);
    if (!found) return;
    const { open, store, session, folder } = found;
    try {
      await live.saveLiveSheet(false);
      const home = session.home;
      if (home.kind === 'desk') {
        await store.saveDesk(folder, open.desk, false);
        state.space = 'material';
      } else if (home.kind === 'chapter') {
        // a written page set aside shows in its chapter; a blank one stays the machine's own
        const filed = fileBackLiveSheet(open.order, open.desk, session, hasText(sheetText(machine.engine.sheet)));
        if (filed.orderChanged) {
          open.order = filed.order;
          await store.saveOrder(folder, open.order, false);
        }
        state.space = 'structure';
        const partId = open.structure.find((node) => node.id === home.chapterId)?.parentId ?? null;
        state.focus = { partId, chapterId: home.chapterId };
        state.expanded.add(home.chapterId);
        if (partId) state.expanded.add(partId);
      } else {
        // a sheet never struck goes nowhere: setting the machine aside files no blank paper
        const struck = hasText(sheetText(machine.engine.sheet));
        const filed = struck ? placeInOrder(open.order, session, session.liveSheetId) : { order: open.order, orderChanged: false };
        if (filed.orderChanged) {
          open.order = filed.order;
          await store.saveOrder(folder, open.order, false);
        }
        state.space = 'manuscript';
        state.leaf = 'unsorted';
      }
      store.markDirty();
    } catch (failure) {
      // the sheet stays in the machine and on screen: nothing typed is lost
      ctx.showStorageError(failure);
      return;
    }
    await ctx.renderBook();
  };

  return { leaveTypewriter, endSession };
}
