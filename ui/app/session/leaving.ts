// Leaving the typewriter: the sheet in the machine is saved and filed where the session
// came from, and the book screen shows that place; and ending a session before another
// begins, which files a sheet left in the machine back where it was taken from.
import { sheetText } from '../../core';
import { moveSheetsToChapter, isSheetOrdered } from '../../model';
import type { Ejecting } from './eject';
import type { FilingQueue } from './filing-queue';
import type { LiveSheet } from './live-sheet';
import { applyFiled, hasText, sessionBook, type SessionContext } from './session-context';
import { fileBackLiveSheet, isOnDesk } from './session-record';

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
    const filed = fileBackLiveSheet(found.open.order, found.open.desk, found.session, hasText(sheetText(machine.engine.sheet)));
    if (filed.orderChanged || filed.deskChanged) {
      await applyFiled(state, filed);
      found.store.markDirty();
    }
  };

  const leaveTypewriter = async (): Promise<void> => {
    const found = sessionBook(state);
    if (!found) return;
    const { open, store, session, folder } = found;
    try {
      await live.saveLiveSheet(false);
      if (session.fromDesk) {
        await store.saveDesk(folder, open.desk, false);
        state.space = 'material';
      } else if (session.fromChapter) {
        const back = session.chapterPlace;
        if (back && !isSheetOrdered(open.order, session.liveSheetId) && !isOnDesk(open.desk, session.liveSheetId)) {
          open.order = moveSheetsToChapter(open.order, [session.liveSheetId], back.chapterId, back.beforeId);
          await store.saveOrder(folder, open.order, false);
        }
        state.space = 'structure';
        if (session.sceneId) {
          const partId = open.structure.find((node) => node.id === session.sceneId)?.parentId ?? null;
          state.focus = { partId, chapterId: session.sceneId };
          state.expanded.add(session.sceneId);
          if (partId) state.expanded.add(partId);
        }
      } else {
        if (!isSheetOrdered(open.order, session.liveSheetId)) {
          open.order = { ...open.order, unsorted: [...open.order.unsorted, session.liveSheetId] };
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
