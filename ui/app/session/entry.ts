// Entering the typewriter: a stored sheet, or the book's last place, goes into the machine,
// the session records where it came from, and the typewriter screen shows it.
import { applyMachineSettings, type MachineSnapshot } from '../../core';
import { newSheetRecord, panelBookName, type PlaceMode, type SheetRecord } from '../../model';
import { countEntry, HINT_ENTRIES } from '../typewriter';
import type { Leaving } from './leaving';
import type { LiveSheet } from './live-sheet';
import type { SessionContext } from './session-context';
import { carriageOnEntry, continuedSessionOf, continuedStackOf, entryMessage, isRemovedSheet, sessionCrumbs, sessionHome, stackPlaceOf, type EntryOptions } from './session-record';

export type EnterTypewriter = (sceneId: string | null, mode: PlaceMode, sheetId: string | null, options?: EntryOptions) => Promise<void>;

export function createEntry(ctx: SessionContext, leaving: Leaving, live: LiveSheet): EnterTypewriter {
  const { state, machine } = ctx;
  const { engine } = machine;

  return async (sceneId, mode, sheetId, given = {}) => {
    let options = given;
    const open = state.openBook;
    const store = state.store;
    if (!open || !store) return;
    if (state.session && state.session.bookId !== open.book.id) state.session = null;
    await leaving.endSession();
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
      } else if (!sheet.completedAt && (sheet.stackId || place.sessionSheetId)) {
        // the session this sheet was typed in goes on: its stack, or the one sheet it had
        // ejected before the stack formed, filed where its sheets are
        await ctx.ensureStackLookup();
        const lookup = (id: string) => state.stackLookup.get(id) ?? null;
        const ejectedId = place.sessionSheetId && !isRemovedSheet(state.cutList, place.sessionSheetId) ? place.sessionSheetId : null;
        const continued = sheet.stackId
          ? continuedStackOf(open.order, open.desk, sheet.stackId, lookup)
          : ejectedId && lookup(ejectedId) === null
            ? continuedSessionOf(open.order, open.desk, ejectedId)
            : null;
        if (continued) {
          stack = continued;
          if (continued.chapterId && continued.chapterId === sceneId) options = { ...options, fromChapter: true };
          if (continued.deskItemId) options = { ...options, deskItemId: continued.deskItemId, fromDesk: true };
        }
      }
    }
    sheet.sceneId = scene;
    const { row, col } = carriageOnEntry(sheet, place, { leftMargin: Math.round(machine.settings.leftMargin), lineSpacing: sheet.machine?.lineSpacing ?? engine.lineSpacing });
    open.book.lastPlace = { sceneId: scene, sheetId: sheet.id, row, col, mode: placeMode };
    if (!stack.stackId && stack.before.length === 1) open.book.lastPlace.sessionSheetId = stack.before[0]!;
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
      wordsEjected: 0,
    };
    machine.setWordsEjected(0);
    const base: MachineSnapshot = sheet.machine ?? engine.snapshot();
    engine.restore({ ...base, sheet: sheet.sheet, hasPaper: true, row, col });
    applyMachineSettings(engine, machine.settings);

    ctx.showTypewriter();
    machine.panels.hideBothPanels();
    machine.setHintShown(countEntry(ctx.entryStorage) <= HINT_ENTRIES);
    machine.relayoutMachine();
    // an empty batch brings the word counter, the scale and the page-end mark to this sheet
    machine.dispatchEngineEvents([]);
    machine.setTexts(panelBookName(open.book), sessionCrumbs(open.structure, scene));
    machine.refreshPanel();
    ctx.holdStatus(entryMessage(state.session.home));
    ctx.typewriterReady();
    // A sheet taken from a list is filed nowhere while it is in the machine: it is saved
    // at once, so that its record says so too.
    if (sheetId) await live.saveLiveSheet(false);
    await store.saveBook(open.book);
    store.markDirty();
  };
}
