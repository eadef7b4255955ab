// What the book screen and its space views report, and what the application does for it.
// Views change nothing on disk themselves: every save happens here or in the book actions.
import {
  addChapter,
  addPart,
  assignSheetsToChapter,
  deskSheetIds,
  moveSheetsToChapter,
  newSheetRecord,
  newStickerCutEntry,
  normalizeStructure,
  removeDeskItems,
  renameNode,
  stackRunInLists,
  type SheetRecord,
} from '../../model';
import type { BookViewCallbacks } from '../../books/book-screen';
import {
  addJournalEntry,
  addUnsortedSheet,
  changeAuthor,
  changePromise,
  changePublication,
  changeWorkingTitle,
  createDeskSheet,
  cutSheets,
  deleteJournalEntry,
  glueSheets,
  restoreCuts,
  unstackSheets,
  updateJournalEntry,
  type BookActionContext,
} from '../book-actions';
import { openTextFile } from '../../storage';
import type { OverlayLayer } from '../../books/overlay';
import type { SessionFlows } from '../session';
import type { TypewriterScreen } from '../typewriter';
import type { Navigation } from './navigation';
import type { OpenBooks } from './open-book';
import type { SaveHandlers } from './save-handlers';
import type { StackLookups } from './stack-lookups';
import type { ControllerState } from './state';
import { openEarlierVersions } from './earlier-versions';
import type { Workspace } from './workspace';

export interface BookCallbackDeps {
  state: ControllerState;
  overlay: OverlayLayer;
  machine: Pick<TypewriterScreen, 'engine' | 'settings' | 'view'>;
  workspace: Workspace;
  navigation: Navigation;
  books: OpenBooks;
  session: SessionFlows;
  lookups: StackLookups;
  saving: SaveHandlers;
  status(text: string): void;
  openDeskSettings(): void;
}

export function createBookCallbacks(deps: BookCallbackDeps): BookViewCallbacks {
  const { state, machine, session } = deps;
  const reportFailure = (failure: unknown): void => deps.workspace.errors.report(failure);

  /** Runs a change of the open book; a storage failure goes to the overlay, the book stays in memory. */
  const change = (run: (ctx: BookActionContext) => Promise<void>): void => {
    const store = state.store;
    const book = state.openBook;
    if (!store || !book) return;
    void run({ store, book, lookup: state.stackLookup }).catch(reportFailure);
  };

  const render = (): Promise<void> => deps.navigation.renderBook();
  const lookupOf = (id: string): string | null => state.stackLookup.get(id) ?? null;
  const blankSheet = (sceneId: string | null): SheetRecord => {
    const sheet = newSheetRecord({ cols: machine.engine.sheet.cols, rows: machine.engine.sheet.rows });
    sheet.sceneId = sceneId;
    return sheet;
  };
  const reloadCuts = async (ctx: BookActionContext): Promise<void> => {
    state.cutList = await ctx.store.loadCut(ctx.book.book.folderName);
  };
  const expandChapter = (chapterId: string): void => {
    state.expanded.add(chapterId);
    const partId = state.openBook?.structure.find((node) => node.id === chapterId)?.parentId ?? null;
    if (partId) state.expanded.add(partId);
  };

  const importFile = async (ctx: BookActionContext, chapterId: string | null): Promise<void> => {
    const picked = await openTextFile();
    if (!picked) return;
    // the book is read again after the import: what is in memory goes to disk first
    await deps.books.saveOpenBook();
    const ids = await ctx.store.importPlainText(ctx.book.book.folderName, picked.name, picked.contents, chapterId);
    const reloaded = await ctx.store.loadBook(ctx.book.book.id);
    if (reloaded && state.openBook === ctx.book) {
      const kept = state.session;
      deps.books.adoptBook(reloaded);
      state.session = kept;
      await deps.lookups.ensure();
    }
    await render();
    deps.status(`Imported sheets: ${ids.length}. Saved.`);
  };

  return {
    onBack: () => void deps.books.goBack(),
    onSpace: (space) => {
      state.space = space;
      if (space === 'manuscript') state.leaf = 'unsorted';
      void render();
    },
    onManuscriptLeaf: (leaf) => {
      state.leaf = leaf;
      state.space = 'manuscript';
      void render();
    },
    onType: () => {
      const open = state.openBook;
      if (!open) return;
      const place = open.book.lastPlace;
      void session.enterTypewriter(place.sceneId, place.mode, null).catch(reportFailure);
    },
    onTitleChange: (text) => {
      const open = state.openBook;
      if (!open) return;
      open.book.title = text;
      state.store?.markDirty();
      void render();
    },
    onDeskSettings: () => deps.openDeskSettings(),
    getSheetStackId: lookupOf,
    onGlueSheets: (draggedIds, targetIds) =>
      change(async (ctx) => {
        const outcome = await glueSheets(ctx, draggedIds, targetIds);
        if (outcome.changed) await render();
      }),
    onUnstackSheets: (stackId, sheetIds) =>
      change(async (ctx) => {
        const outcome = await unstackSheets(ctx, stackId, sheetIds);
        if (outcome.changed) await render();
      }),
    onCutSheets: (sheetIds, origin) =>
      change(async (ctx) => {
        const outcome = await cutSheets(ctx, sheetIds, origin);
        if (!outcome.changed) return;
        state.cutList = outcome.cutList ?? state.cutList;
        await render();
      }),
    onExportSheets: (sheetIds, format) => deps.saving.onExportSheets(sheetIds, format),
    onEarlierVersions: (sheetIds) => openEarlierVersions({ state, overlay: deps.overlay, machine, status: deps.status, navigation: deps.navigation, reportFailure }, sheetIds),
    onExportNote: (itemId, format) => deps.saving.onExportNote(itemId, format),
    onBoundSave: (format, manuscript) => deps.saving.onBoundSave(format, manuscript),
    onDeskPersist: (desk) => {
      if (state.openBook) state.openBook.desk = desk;
      state.store?.markDirty();
    },
    onDeskOpenPaper: (itemId) => {
      const item = state.openBook?.desk.items.find((candidate) => candidate.id === itemId);
      if (!item?.sheetId) return;
      void session.enterTypewriter(null, 'probe', item.sheetId, { deskItemId: item.id, fromDesk: true }).catch(reportFailure);
    },
    onDeskNewSheet: async () => {
      const store = state.store;
      const book = state.openBook;
      if (!store || !book) return null;
      try {
        return await createDeskSheet({ store, book });
      } catch (failure) {
        reportFailure(failure);
        return null;
      }
    },
    onCutDeskItem: (itemId) =>
      change(async (ctx) => {
        const item = ctx.book.desk.items.find((candidate) => candidate.id === itemId);
        if (!item) return;
        if (item.kind === 'paper') {
          const outcome = await cutSheets(ctx, deskSheetIds(item), 'Desk');
          state.cutList = outcome.cutList ?? state.cutList;
          // a paper without sheets leaves the desk all the same
          if (ctx.book.desk.items.some((candidate) => candidate.id === itemId)) {
            ctx.book.desk = removeDeskItems(ctx.book.desk, [itemId]);
            await ctx.store.saveDesk(ctx.book.book.folderName, ctx.book.desk, false);
          }
        } else {
          await ctx.store.saveCut(ctx.book.book.folderName, newStickerCutEntry(item, 'Desk'));
          ctx.book.desk = removeDeskItems(ctx.book.desk, [itemId]);
          await ctx.store.saveDesk(ctx.book.book.folderName, ctx.book.desk, false);
          await reloadCuts(ctx);
        }
        ctx.store.markDirty();
        await render();
      }),
    onAddPart: () => {
      const open = state.openBook;
      if (!open) return;
      const { structure, node } = addPart(open.structure);
      open.structure = structure;
      state.focus = { partId: node.id, chapterId: null };
      state.expanded.add(node.id);
      state.titleFocus = node.id;
      state.store?.markDirty();
      void render();
    },
    onAddChapter: (partId) => {
      const open = state.openBook;
      if (!open) return;
      const { structure, node } = addChapter(open.structure, partId);
      open.structure = structure;
      state.focus = { partId, chapterId: node.id };
      state.expanded.add(node.id);
      if (partId) state.expanded.add(partId);
      state.titleFocus = node.id;
      state.store?.markDirty();
      void render();
    },
    onAddBlankSheet: (chapterId) =>
      change(async (ctx) => {
        const sheet = blankSheet(chapterId);
        await ctx.store.saveSheet(ctx.book.book.folderName, sheet);
        ctx.book.order = moveSheetsToChapter(ctx.book.order, [sheet.id], chapterId, null);
        await ctx.store.saveOrder(ctx.book.book.folderName, ctx.book.order, false);
        ctx.store.markDirty();
        state.focus = { ...state.focus, chapterId };
        expandChapter(chapterId);
        await render();
      }),
    onImportTextFile: (chapterId) => change((ctx) => importFile(ctx, chapterId)),
    onAssignUnsortedSheets: (sheetIds, chapterId) =>
      change(async (ctx) => {
        await deps.lookups.ensure();
        ctx.book.order = assignSheetsToChapter(ctx.book.order, sheetIds, chapterId, lookupOf);
        await ctx.store.saveOrder(ctx.book.book.folderName, ctx.book.order, false);
        ctx.store.markDirty();
        state.focus = { ...state.focus, chapterId };
        expandChapter(chapterId);
        await render();
      }),
    onMoveSheetInStructure: (sheetIds, chapterId, beforeId) =>
      change(async (ctx) => {
        const order = ctx.book.order;
        const moving = sheetIds.length > 1 ? sheetIds : stackRunInLists([order.unsorted, ...Object.values(order.byScene)], sheetIds[0] ?? '', lookupOf);
        if (moving.length === 0 || moving[0] === '') return;
        ctx.book.order = moveSheetsToChapter(order, moving, chapterId, beforeId);
        expandChapter(chapterId);
        state.focus = { ...state.focus, chapterId };
        // Drawn before the save: a drawing that came after a slow write would replace the
        // cards under a drag the writer has begun meanwhile, and the drop would be lost.
        await render();
        ctx.store.markDirty();
        await ctx.store.saveOrder(ctx.book.book.folderName, ctx.book.order, false);
      }),
    onOpenStructureSheet: (sheetId, chapterId) =>
      void session.enterTypewriter(chapterId, 'scene', sheetId, { fromChapter: true }).catch(reportFailure),
    onStructExpandedChange: (expanded) => {
      state.expanded = new Set(expanded);
    },
    onStructFocusChange: (focus) => {
      if (focus.partId === state.focus.partId && focus.chapterId === state.focus.chapterId) return;
      state.focus = { ...focus };
      void render();
    },
    onStructureTitleChange: (nodeId, title) =>
      change(async (ctx) => {
        const renamed = renameNode(ctx.book.structure, nodeId, title);
        if (renamed === ctx.book.structure) return;
        ctx.book.structure = renamed;
        ctx.store.markDirty();
        await ctx.store.saveStructure(ctx.book.book.folderName, renamed, false);
      }),
    onStructureChange: (nodes) =>
      change(async (ctx) => {
        ctx.book.structure = normalizeStructure(nodes);
        // drawn before the save, as a moved sheet is
        await render();
        ctx.store.markDirty();
        await ctx.store.saveStructure(ctx.book.book.folderName, ctx.book.structure, false);
      }),
    onUnsortedAddSheet: () =>
      change(async (ctx) => {
        await addUnsortedSheet(ctx, { cols: machine.engine.sheet.cols, rows: machine.engine.sheet.rows });
        ctx.store.markDirty();
        state.space = 'manuscript';
        state.leaf = 'unsorted';
        await render();
      }),
    onUnsortedOpenSheet: (sheetId) =>
      void session.enterTypewriter(null, 'scene', sheetId).catch(reportFailure),
    onRestoreCuts: (entryIds) =>
      change(async (ctx) => {
        const outcome = await restoreCuts({ ...ctx, cutList: state.cutList }, entryIds);
        if (!outcome) return;
        for (const id of outcome.restoredSheetIds) ctx.lookup.set(id, outcome.restoredStackId);
        state.cutList = outcome.cutList;
        ctx.store.markDirty();
        await render();
      }),
    onJournalAdd: () =>
      change(async (ctx) => {
        await addJournalEntry(ctx);
        await render();
      }),
    onJournalUpdate: (entryId, text) =>
      change(async (ctx) => {
        await updateJournalEntry(ctx, entryId, text);
      }),
    onJournalDelete: (entryId) =>
      change(async (ctx) => {
        if (await deleteJournalEntry(ctx, entryId)) await render();
      }),
    onWorkingChange: (text, at) => {
      const open = state.openBook;
      if (open && state.store) changeWorkingTitle({ store: state.store, book: open }, text, at);
    },
    onPubChange: (title, date) => {
      const open = state.openBook;
      if (open && state.store) changePublication({ store: state.store, book: open }, title, date);
    },
    onPromiseChange: (text) => {
      const open = state.openBook;
      if (open && state.store) changePromise({ store: state.store, book: open }, text);
    },
    onAuthorChange: (author, contact) => {
      const open = state.openBook;
      if (open && state.store) changeAuthor({ store: state.store, book: open }, author, contact);
    },
  };
}
