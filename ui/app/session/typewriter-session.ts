// The typewriter session's flows: a sheet of the open book goes into the machine, is
// saved while it is there, is ejected and filed, and the next sheet of its stack (or a
// fresh one) follows. The session record lives in the controller's state; the machine
// is the one typewriter screen.
import { sheetText, type EngineEvent, type MachineSnapshot } from '../../core';
import { applyMachineSettings } from '../../core';
import {
  newId,
  newSheetRecord,
  panelBookName,
  type PlaceMode,
  type SheetRecord,
} from '../../books/model';
import type { ControllerState } from '../controller/state';
import type { TypewriterScreen } from '../typewriter/typewriter-screen';
import { countEntry, HINT_ENTRIES } from '../typewriter/typewriter-screen';
import {
  carriageOnEntry,
  ejectedSceneId,
  entryMessage,
  fileBackLiveSheet,
  fileEjectedSheet,
  isRemovedSheet,
  placeInOrder,
  sessionCrumbs,
  sessionHome,
  stackPlaceOf,
  type EntryOptions,
  type Filed,
  type TypewriterSession,
} from './session-record';

export interface SessionContext {
  readonly state: ControllerState;
  readonly machine: TypewriterScreen;
  readonly entryStorage: Pick<Storage, 'getItem' | 'setItem'> | null;
  /** Switches to the typewriter screen. */
  showTypewriter(): void;
  /** The machine takes keys now. */
  typewriterReady(): void;
  /** Renders the book screen for the state's space. */
  renderBook(): Promise<void>;
  ensureStackLookup(): Promise<void>;
  status(text: string): void;
  showStorageError(error: unknown): void;
  /** Applies keys the page has taken but not yet applied, so that the sheet holds all that was typed. */
  settleInput?(): void;
}

export interface SessionFlows {
  enterTypewriter(sceneId: string | null, mode: PlaceMode, sheetId: string | null, options?: EntryOptions): Promise<void>;
  /** `automatic`: the store's automatic save, which keeps no revision of what an earlier one wrote. */
  saveLiveSheet(mirror?: boolean, automatic?: boolean): Promise<void>;
  leaveTypewriter(): Promise<void>;
  ejectAndFeed(options?: { fresh?: boolean }): Promise<void>;
  autoEject(): void;
  /** "Insert": a sheet with text on it is filed as Eject would before the blank one goes in. */
  insertPaper(): Promise<void>;
  /** Files the sheet left in the machine back where it came from; the session ends. */
  endSession(): Promise<void>;
  readonly ejecting: boolean;
}

function hasText(text: string): boolean {
  return text.trim() !== '';
}

export function createSessionFlows(ctx: SessionContext): SessionFlows {
  const { state, machine } = ctx;
  const { engine } = machine;
  let ejecting = false;
  let nextEject: Promise<void> | null = null;
  let ejectRun: Promise<void> | null = null;

  const dispatch = (events: readonly EngineEvent[]): void => machine.dispatchEngineEvents(events);

  /** The session when it belongs to the open book, with the book and the store. */
  const current = () => {
    const open = state.openBook;
    const store = state.store;
    const session = state.session;
    if (!open || !store || !session || session.bookId !== open.book.id) return null;
    return { open, store, session, folder: open.book.folderName };
  };

  const applyFiled = async (filed: Filed): Promise<void> => {
    const open = state.openBook;
    const store = state.store;
    if (!open || !store) return;
    open.order = filed.order;
    open.desk = filed.desk;
    if (filed.deskChanged) await store.saveDesk(open.book.folderName, open.desk, false);
    if (filed.orderChanged) await store.saveOrder(open.book.folderName, open.order, false);
  };

  const endSession = async (): Promise<void> => {
    const found = current();
    if (!found || ejecting) return;
    await fileUnfiled();
    // the engine still holds the session's sheet: nothing else goes into the machine meanwhile
    const removed = isRemovedSheet(state.cutList, found.session.liveSheetId);
    const filed = fileBackLiveSheet(found.open.order, found.open.desk, found.session, !removed && hasText(sheetText(engine.sheet)));
    if (filed.orderChanged || filed.deskChanged) {
      await applyFiled(filed);
      found.store.markDirty();
    }
  };

  const enterTypewriter = async (sceneId: string | null, mode: PlaceMode, sheetId: string | null, options: EntryOptions = {}): Promise<void> => {
    const open = state.openBook;
    const store = state.store;
    if (!open || !store) return;
    if (state.session && state.session.bookId !== open.book.id) state.session = null;
    await endSession();
    const folder = open.book.folderName;
    const place = open.book.lastPlace;
    let sheet: SheetRecord | null;
    let scene = sceneId;
    let placeMode = mode;
    let stack = { stackId: null as string | null, before: [] as string[], after: [] as string[] };
    if (sheetId) {
      sheet = await store.loadSheet(folder, sheetId);
      if (!sheet) return;
      if (sheet.stackId) {
        await ctx.ensureStackLookup();
        stack = stackPlaceOf(open.order, open.desk, options.deskItemId ?? null, sheet.id, sheet.stackId, (id) => state.stackLookup.get(id) ?? null);
      }
      // the sheet stays where it is filed while it is in the machine: it leaves its place only when the writer moves it
      sheet.completedAt = null;
      sheet.ejectedAt = null;
      scene = sceneId ?? sheet.sceneId;
      placeMode = scene ? 'scene' : 'probe';
    } else {
      place.sceneId = sceneId;
      place.mode = mode;
      // a sheet moved to Cut since is not taken up again: a sheet is in one place at a time
      const lastId = place.sheetId && !isRemovedSheet(state.cutList, place.sheetId) ? place.sheetId : null;
      sheet = lastId ? await store.loadSheet(folder, lastId) : null;
      if (!sheet || (sheet.completedAt && mode === 'scene')) {
        sheet = newSheetRecord({ cols: engine.sheet.cols, rows: engine.sheet.rows });
        sheet.sceneId = sceneId;
        await store.saveSheet(folder, sheet);
      }
    }
    sheet.sceneId = scene;
    const { row, col } = carriageOnEntry(sheet, place, { leftMargin: Math.round(machine.settings.leftMargin), lineSpacing: sheet.machine?.lineSpacing ?? engine.lineSpacing });
    open.book.lastPlace = { sceneId: scene, sheetId: sheet.id, row, col, mode: placeMode };
    state.session = {
      bookId: open.book.id,
      mode: placeMode,
      sceneId: scene,
      liveSheetId: sheet.id,
      deskItemId: options.deskItemId ?? null,
      fromDesk: options.fromDesk ?? false,
      fromChapter: options.fromChapter ?? false,
      sessionStackId: stack.stackId,
      sessionStackSheetIds: stack.before,
      upcomingStackSheetIds: stack.after,
      home: sessionHome(open.order, open.structure, options, sheet.id, scene),
      lastFiledId: null,
    };
    const base: MachineSnapshot = sheet.machine ?? engine.snapshot();
    engine.restore({ ...base, sheet: sheet.sheet, hasPaper: true, row, col });
    applyMachineSettings(engine, machine.settings);

    ctx.showTypewriter();
    machine.panels.hideBothPanels();
    machine.setHintShown(countEntry(ctx.entryStorage) <= HINT_ENTRIES);
    machine.relayoutMachine();
    // an empty batch brings the word counter, the scale and the page-end mark to this sheet
    dispatch([]);
    machine.setTexts(panelBookName(open.book), sessionCrumbs(open.structure, scene));
    machine.refreshPanel();
    ctx.status(entryMessage(state.session.home));
    ctx.typewriterReady();
    // A sheet taken from a list is filed nowhere while it is in the machine: it is saved
    // at once, so that its record says so too.
    if (sheetId) await saveLiveSheet(false);
    await store.saveBook(open.book);
    store.markDirty();
  };

  const saveLiveSheet = async (mirror = true, automatic = false): Promise<void> => {
    ctx.settleInput?.();
    // an eject that runs now files its sheet first; the sheet in the machine is the next one
    if (ejectRun) await ejectRun;
    const found = current();
    if (!found || state.screen !== 'typewriter') return;
    await fileUnfiled();
    const { open, store, session, folder } = found;
    const snapshot = engine.snapshot();
    open.book.lastPlace.row = snapshot.row;
    open.book.lastPlace.col = snapshot.col;
    const liveId = session.liveSheetId;
    // the record's grid is not needed, only when it was made and its stack
    const stored = await store.sheetPlace(folder, liveId);
    // an eject may have begun while the stored record was read: that sheet is the eject's now
    if (ejecting || state.session !== session || session.liveSheetId !== liveId) {
      store.markDirty();
      return;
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
    if (automatic) await store.saveSheetInProgress(folder, record);
    else await store.saveSheet(folder, record);
    await store.saveBook(open.book, mirror);
  };

  const leaveTypewriter = async (): Promise<void> => {
    ctx.settleInput?.();
    const found = current();
    if (!found) return;
    const { open, store, session, folder } = found;
    try {
      await saveLiveSheet(false);
      const home = session.home;
      if (home.kind === 'desk') {
        await store.saveDesk(folder, open.desk, false);
        state.space = 'material';
      } else if (home.kind === 'chapter') {
        // a written page set aside shows in its chapter; a blank one stays the machine's own
        const filed = fileBackLiveSheet(open.order, open.desk, session, hasText(sheetText(engine.sheet)));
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
        const filed = placeInOrder(open.order, session, session.liveSheetId);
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

  /** Filing that failed: tried again before every later save, so an ejected sheet is never dropped. */
  const unfiled: (() => Promise<void>)[] = [];

  const fileUnfiled = async (): Promise<void> => {
    while (unfiled.length > 0) {
      await unfiled[0]!();
      unfiled.shift();
    }
  };

  /** Saves the ejected sheet and files it; the session's stack starts here with its second sheet. */
  const fileEjected = (
    folder: string,
    session: TypewriterSession,
    ejected: { id: string; grid: SheetRecord['sheet']; stackId: string | null },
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
    const filed = fileEjectedSheet(open.order, open.desk, session, record.id);
    session.lastFiledId = record.id;
    await applyFiled({ ...filed, orderChanged: true });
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
    const found = current();
    if (!found) {
      dispatch(ejected.events);
      dispatch(engine.insertPaper());
      return;
    }
    ejecting = true;
    const { open, store, session, folder } = found;
    dispatch(ejected.events);
    try {
      // The session's sheets form a stack from the second ejected one on.
      const firstOfStack = session.sessionStackSheetIds.length === 1 && !session.sessionStackId ? session.sessionStackSheetIds[0]! : null;
      if (firstOfStack) session.sessionStackId = newId();
      const filing = fileEjected(folder, session, { id: session.liveSheetId, grid: ejected.sheet.toJSON(), stackId: session.sessionStackId }, firstOfStack);
      if (!session.sessionStackSheetIds.includes(session.liveSheetId)) session.sessionStackSheetIds.push(session.liveSheetId);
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

      unfiled.push(filing);
      await fileUnfiled();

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
      await store.saveSheet(folder, fresh);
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
    if (engine.hasPaper && hasText(sheetText(engine.sheet)) && current()) {
      await ejectAndFeed({ fresh: true });
      return;
    }
    dispatch(engine.insertPaper());
  };

  return {
    enterTypewriter,
    saveLiveSheet,
    leaveTypewriter,
    ejectAndFeed,
    autoEject,
    insertPaper,
    endSession,
    get ejecting() {
      return ejecting;
    },
  };
}
