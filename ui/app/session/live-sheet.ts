// The sheet in the machine, saved where it is: in progress, with the machine's state, filed
// nowhere until it is ejected or set aside.
import type { SheetRecord } from '../../model';
import type { LiveSheetSave } from '../../storage';
import type { Ejecting } from './eject';
import type { FilingQueue } from './filing-queue';
import type { KeystrokeRecorder } from './keystroke-recorder';
import { sessionBook, type SessionBook, type SessionContext } from './session-context';

export interface LiveSheet {
  /**
   * The record of the sheet in the machine as it is to be saved now, with the book's last
   * place set to the carriage; null off the typewriter, without a session of the open book,
   * or when an eject took the sheet meanwhile (the store is then marked dirty).
   */
  liveSheetRecord(): Promise<LiveSheetSave | null>;
  /** Saves the sheet in the machine and the book record (with its Markdown mirror unless `mirror` is false). */
  saveLiveSheet(mirror?: boolean): Promise<void>;
}

export function createLiveSheet(ctx: SessionContext, queue: FilingQueue, eject: Ejecting, keystrokes: KeystrokeRecorder): LiveSheet {
  const { state, machine } = ctx;
  const { engine } = machine;

  const recordOf = async (): Promise<{ record: SheetRecord; typedUpTo: number; found: SessionBook } | null> => {
    ctx.settleInput?.();
    // an eject that runs now files its sheet first; the sheet in the machine is the next one
    await eject.settled();
    const found = sessionBook(state);
    if (!found || state.screen !== 'typewriter') return null;
    await queue.fileAll();
    const { open, store, session, folder } = found;
    // the keystroke log is cut at the same moment: the record holds exactly its changes up to here
    const typedUpTo = keystrokes.cut();
    const snapshot = engine.snapshot();
    open.book.lastPlace.row = snapshot.row;
    open.book.lastPlace.col = snapshot.col;
    const liveId = session.liveSheetId;
    // the record's grid is not needed, only when it was made and its stack
    const stored = await store.sheetPlace(folder, liveId);
    // an eject may have begun while the stored record was read: that sheet is the eject's now
    if (eject.ejecting || state.session !== session || session.liveSheetId !== liveId) {
      store.markDirty();
      return null;
    }
    const record: SheetRecord = {
      id: session.liveSheetId,
      createdAt: stored?.createdAt ?? Date.now(),
      completedAt: snapshot.hasPaper ? null : Date.now(),
      sheet: snapshot.sheet,
      machine: snapshot,
      sceneId: session.sceneId,
      variantOf: null,
      ejectedAt: null,
      stackId: stored?.stackId ?? null,
    };
    return { record, typedUpTo, found };
  };

  return {
    liveSheetRecord: async () => {
      const live = await recordOf();
      return live && { record: live.record, typedUpTo: live.typedUpTo };
    },
    saveLiveSheet: async (mirror = true) => {
      const live = await recordOf();
      if (!live) return;
      const { store, folder, open } = live.found;
      await store.saveSheet(folder, live.record, false, live.typedUpTo);
      await store.saveBook(open.book, mirror);
    },
  };
}
