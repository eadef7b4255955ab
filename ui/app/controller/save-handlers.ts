// The controller's side of saving: the export entry points behind every save menu, the
// bound view's button, the card and note menus, Ctrl+S and the panel's "Sheet text",
// each behind the guards that say why nothing can be saved yet. Exports started from a
// context menu have no menu of their own to answer in: their outcome goes to the status
// line, which every screen shows.
import type { TypewriterEngine } from '../../core';
import {
  exportSheetSnapshot,
  ExportMessages,
  createExportEnvironment,
  exportBook,
  exportMachineSheet,
  exportNote,
  exportSheets,
  rememberFormat,
  sheetOrdinal,
  type BoundSaveHandlers,
  type ExportEnvironment,
  type ExportFormat,
  type MachineSaveHandlers,
  type ManuscriptPaper,
  type MenuResult,
  type SaveScope,
  type SaveScreenKind,
  type WriterModuleName,
} from '../../export';
import type { ControllerState } from './state';

export interface SaveHandlerDeps {
  state: ControllerState;
  engine(): TypewriterEngine;
  status(text: string): void;
  env?: ExportEnvironment;
}

export interface SaveHandlers {
  readonly env: ExportEnvironment;
  machine: MachineSaveHandlers;
  bound: BoundSaveHandlers;
  /** The screen Ctrl+S speaks to. */
  screenKind(): SaveScreenKind;
  exportSheetText(): void;
  /** The sheet snapshot; only a failure is told, on the status line. */
  exportSheetPng(charWidth: number, typeface: string): void;
  onBoundSave(format: ExportFormat, manuscript?: ManuscriptPaper): Promise<MenuResult>;
  onExportSheets(sheetIds: string[], format: ExportFormat): void;
  onExportNote(itemId: string, format: ExportFormat): void;
}

export const FILE_SAVED = 'File saved.';
export const DOWNLOADED_AS = (filename: string): string => `Downloaded ${filename}.`;

/** The writer modules sit beside the main script and load on first use. */
function loadWriterBesideMain(name: WriterModuleName): Promise<unknown> {
  return import(/* @vite-ignore */ new URL(`./${name}.js`, import.meta.url).href);
}

export function createSaveHandlers(deps: SaveHandlerDeps): SaveHandlers {
  const { state } = deps;
  const env = deps.env ?? createExportEnvironment({ loadWriter: loadWriterBesideMain });
  const exportBusy = (): boolean => env.saver.exportBusy;

  const machineSheetIndex = (): number => {
    const open = state.openBook;
    const sheetId = state.session?.liveSheetId;
    return open && sheetId ? sheetOrdinal(open, sheetId) : 1;
  };

  const saveBook = (format: ExportFormat, manuscript?: ManuscriptPaper): Promise<MenuResult> => {
    const open = state.openBook;
    const store = state.store;
    if (!open || !store) return Promise.resolve({ message: ExportMessages.openBookFirst });
    return exportBook(env, open, store, format, manuscript);
  };

  const saveFromMachine = (scope: SaveScope, format: ExportFormat, manuscript?: ManuscriptPaper): Promise<MenuResult> => {
    const engine = deps.engine();
    if (!engine.hasPaper) return Promise.resolve({ message: ExportMessages.insertPaper });
    if (scope === 'sheet' && manuscript) return Promise.resolve({ message: ExportMessages.manuscriptWholeBook });
    if (scope === 'sheet') return exportMachineSheet(env, state.openBook, engine, format, machineSheetIndex());
    if (!state.openBook) return Promise.resolve({ message: ExportMessages.noBookForWhole });
    return saveBook(format, manuscript);
  };

  // A download here is the browser's own; the object URL lives until the browser has it.
  const toStatus = (result: MenuResult): void => {
    if (result.message) {
      deps.status(result.message);
      return;
    }
    if (result.successDownload) {
      deps.status(DOWNLOADED_AS(result.successDownload.filename));
      const url = result.successDownload.url;
      setTimeout(() => URL.revokeObjectURL(url), 60_000);
    }
  };
  const fromContextMenu = (run: () => Promise<MenuResult>): void => {
    void run()
      .then((result) => {
        if (!result.message && !result.successDownload) deps.status(FILE_SAVED);
        else toStatus(result);
      })
      .catch(() => deps.status(ExportMessages.exportFailed));
  };

  return {
    env,
    machine: { exportBusy, onSave: saveFromMachine },
    bound: { exportBusy, onSave: saveBook },
    screenKind: () => (state.screen === 'typewriter' ? 'typewriter' : state.screen === 'book' && state.space === 'bound' ? 'bound' : 'other'),
    exportSheetText: () => {
      void exportMachineSheet(env, state.openBook, deps.engine(), 'txt', machineSheetIndex());
    },
    exportSheetPng: (charWidth, typeface) => {
      void exportSheetSnapshot(env.saver, deps.engine(), charWidth, typeface).then((failure) => {
        if (failure) deps.status(failure);
      });
    },
    onBoundSave: saveBook,
    onExportSheets: (sheetIds, format) => {
      rememberFormat(format);
      if (!state.openBook || !state.store) return deps.status(ExportMessages.openBookFirst);
      fromContextMenu(() => exportSheets(env, state.openBook!, state.store!, sheetIds, format));
    },
    onExportNote: (itemId, format) => {
      rememberFormat(format);
      if (!state.openBook) return deps.status(ExportMessages.openBookFirst);
      fromContextMenu(() => exportNote(env, state.openBook!, state.openBook!.desk.items, itemId, format));
    },
  };
}
