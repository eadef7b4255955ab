// Ejecting: the sheet in the machine is saved completed and filed, and the next sheet of
// its stack, or a fresh one, goes in. One eject at a time; Eject pressed meanwhile counts
// once, for the sheet the running eject fed.
import { sheetText, type EngineEvent } from '../../core';
import { isSheetOrdered, newId, newSheetRecord, type SheetRecord } from '../../model';
import { countWords } from '../typewriter';
import type { FilingQueue } from './filing-queue';
import { applyFiled, hasText, sessionBook, type SessionContext } from './session-context';
import { ejectedSceneId, fileEjectedSheet, type TypewriterSession } from './session-record';

export interface Ejecting {
  ejectAndFeed(options?: { fresh?: boolean }): Promise<void>;
  autoEject(): void;
  /** "Insert": a sheet with text on it is filed as Eject would before the blank one goes in. */
  insertPaper(): Promise<void>;
  /** True while an eject files its sheet. */
  readonly ejecting: boolean;
  /** Waits for the eject that runs now, if any: its sheet is filed first. */
  settled(): Promise<void>;
}

export function createEjecting(ctx: SessionContext, queue: FilingQueue): Ejecting {
  const { state, machine } = ctx;
  const { engine } = machine;
  let ejecting = false;
  let nextEject: Promise<void> | null = null;
  let ejectRun: Promise<void> | null = null;

  const dispatch = (events: readonly EngineEvent[]): void => machine.dispatchEngineEvents(events);

  /** Saves the ejected sheet and files it; the session's stack starts here with its second sheet. */
  const fileEjected = (
    folder: string,
    session: TypewriterSession,
    ejected: { id: string; grid: SheetRecord['sheet']; stackId: string | null; struck: boolean },
    firstOfStack: string | null,
  ) => async (): Promise<void> => {
    const store = state.store;
    const open = state.openBook;
    if (!store || !open || open.book.folderName !== folder) return;
    const now = Date.now();
    if (firstOfStack && session.sessionStackId) {
      const first = await store.loadSheet(folder, firstOfStack);
      if (first && first.stackId !== session.sessionStackId) await store.saveSheet(folder, { ...first, stackId: session.sessionStackId });
      state.stackLookup.set(firstOfStack, session.sessionStackId);
    }
    const stored = await store.loadSheet(folder, ejected.id);
    const record: SheetRecord = {
      id: ejected.id,
      createdAt: stored?.createdAt ?? now,
      completedAt: now,
      sheet: ejected.grid,
      machine: null,
      sceneId: ejectedSceneId(session),
      variantOf: null,
      ejectedAt: now,
      stackId: ejected.stackId,
    };
    await store.saveSheet(folder, record);
    state.stackLookup.set(record.id, record.stackId ?? null);
    // a sheet never struck is not filed: ejecting blank paper leaves no "Blank sheet" behind
    if (!ejected.struck && !isSheetOrdered(open.order, record.id)) return;
    const filed = fileEjectedSheet(open.order, open.desk, session, record.id);
    session.lastFiledId = record.id;
    await applyFiled(state, { ...filed, orderChanged: true });
  };

  const ejectAndFeed = (options: { fresh?: boolean } = {}): Promise<void> => {
    if (ejecting) {
      // The sheet fed by the running eject is typed on while the ejected one is filed: an
      // Eject pressed now is for that sheet, and is carried out once the filing is done.
      // Presses made meanwhile count once, as one press of the lever.
      nextEject ??= (ejectRun ?? Promise.resolve()).then(() => {
        nextEject = null;
        return state.screen === 'typewriter' ? ejectAndFeed(options) : undefined;
      });
      return nextEject;
    }
    const run = ejectAndFile(options);
    ejectRun = run;
    void run.finally(() => {
      if (ejectRun === run) ejectRun = null;
    });
    return run;
  };

  const ejectAndFile = async (options: { fresh?: boolean }): Promise<void> => {
    if (ejecting) return;
    ctx.settleInput?.();
    const ejected = engine.ejectPaper();
    if (!ejected) return;
    const found = sessionBook(state);
    if (!found) {
      dispatch(ejected.events);
      dispatch(engine.insertPaper());
      return;
    }
    ejecting = true;
    const { open, store, session, folder } = found;
    const ejectedText = sheetText(ejected.sheet);
    // the counter goes on counting the session's words across sheets
    session.wordsEjected += countWords(ejectedText);
    machine.setWordsEjected(session.wordsEjected);
    dispatch(ejected.events);
    try {
      // The session's sheets form a stack from the second ejected one on.
      const firstOfStack = session.sessionStackSheetIds.length === 1 && !session.sessionStackId ? session.sessionStackSheetIds[0]! : null;
      if (firstOfStack) session.sessionStackId = newId();
      const filing = fileEjected(folder, session, { id: session.liveSheetId, grid: ejected.sheet.toJSON(), stackId: session.sessionStackId, struck: hasText(ejectedText) }, firstOfStack);
      if (!session.sessionStackSheetIds.includes(session.liveSheetId)) session.sessionStackSheetIds.push(session.liveSheetId);
      // until a second eject makes the stack, only this tells a restart which sheet the session began with
      const onlyEjected = !session.sessionStackId && session.sessionStackSheetIds.length === 1 ? session.sessionStackSheetIds[0]! : null;
      if (onlyEjected) open.book.lastPlace.sessionSheetId = onlyEjected;
      else delete open.book.lastPlace.sessionSheetId;
      const feedsStack = !options.fresh && session.upcomingStackSheetIds.length > 0;

      // A fresh sheet goes in at once, so that no key is struck on the bare platen while
      // the ejected one is filed.
      const feedFresh = (): SheetRecord => {
        const sheet = newSheetRecord({ cols: ejected.sheet.cols, rows: engine.pageRows });
        sheet.sceneId = ejectedSceneId(session);
        sheet.stackId = session.sessionStackId;
        session.liveSheetId = sheet.id;
        open.book.lastPlace.sheetId = sheet.id;
        dispatch(engine.insertPaper());
        return sheet;
      };
      let fresh: SheetRecord | null = feedsStack ? null : feedFresh();

      queue.push(filing);
      await queue.fileAll();

      while (feedsStack && session.upcomingStackSheetIds.length > 0) {
        const nextId = session.upcomingStackSheetIds[0]!;
        const next = await store.loadSheet(folder, nextId);
        if (!next) break;
        session.upcomingStackSheetIds = session.upcomingStackSheetIds.slice(1);
        await store.saveSheet(folder, { ...next, completedAt: null, ejectedAt: null });
        session.liveSheetId = nextId;
        open.book.lastPlace.sheetId = nextId;
        const base = engine.snapshot();
        engine.restore({ ...base, sheet: next.sheet, hasPaper: true, row: 0, col: engine.leftMargin, paperFeed: 0, marginReleased: false });
        dispatch([{ type: 'paperInserted' }]);
        await store.saveBook(open.book, false);
        store.markDirty();
        return;
      }

      // the stacked sheet did not load: a fresh one after all
      fresh ??= feedFresh();
      // typing on the blank sheet meanwhile is not in this record: it stays in the keystroke log
      await store.saveSheet(folder, fresh, false, 0);
      state.stackLookup.set(fresh.id, fresh.stackId ?? null);
      store.markDirty();
    } catch (failure) {
      // The ejected sheet stays in memory and is filed with the next save.
      if (!engine.hasPaper) dispatch(engine.insertPaper());
      store.markDirty();
      ctx.showStorageError(failure);
    } finally {
      ejecting = false;
    }
  };

  const autoEject = (): void => {
    if (state.screen === 'typewriter' && engine.hasPaper && engine.pastBottom()) void ejectAndFeed();
  };

  const insertPaper = async (): Promise<void> => {
    if (ejecting) return;
    if (engine.hasPaper && hasText(sheetText(engine.sheet)) && sessionBook(state)) {
      await ejectAndFeed({ fresh: true });
      return;
    }
    dispatch(engine.insertPaper());
  };

  return {
    ejectAndFeed,
    autoEject,
    insertPaper,
    get ejecting() {
      return ejecting;
    },
    settled: async () => {
      if (ejectRun) await ejectRun;
    },
  };
}
