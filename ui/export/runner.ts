// The export entry points the menus call. None of them throws: every outcome, good or
// bad, comes back as a record whose message the menu shows as it is.
import { PageGrid, sheetText, type PageGridJSON, type TypewriterEngine } from '../core';
import { bookDisplayTitle, type DeskItem, type OpenBook, type SheetOrder, type SheetRecord } from '../model';
import { buildExportDocument, isEmptyResult, type ExportRequest } from './assembly';
import { exportFileName, ExportMessages, UNTITLED, type ExportFormat } from './document';
import { chapterSheetIds, noteOrdinal, sheetOrdinal } from './outline';
import { DEFAULT_PRINT_WIDTH } from './paragraphs';
import { renderExport, type LoadWriterModule } from './render';
import { createExportSaver, errorMessage, platformSaveTarget, type ExportSaver, type SaveTarget } from './save';

/** What the program holds for exporting: how writer modules load, and the one saver. */
export interface ExportEnvironment {
  loadWriter: LoadWriterModule;
  saver: ExportSaver;
}

export function createExportEnvironment(options: { loadWriter: LoadWriterModule; target?: SaveTarget }): ExportEnvironment {
  return { loadWriter: options.loadWriter, saver: createExportSaver(options.target ?? platformSaveTarget()) };
}

export interface SuccessDownload {
  url: string;
  filename: string;
}

export type ExportResult =
  | { ok: true; filename: string; successDownload?: SuccessDownload }
  | { ok: false; message: string; cancelled?: true };

/** What an entry point hands back to the menu that started it. */
export interface MenuResult {
  message?: string;
  successDownload?: SuccessDownload;
}

/** The sheets an export reads; the library store is one. */
export interface SheetSource {
  loadSheet(folder: string, id: string): Promise<SheetRecord | null>;
  /**
   * The plain texts of the book's filed sheets at once, where the source keeps them: the
   * same text the export takes from a whole record, without reading a record per sheet.
   */
  loadSheetFacts?(folder: string, order: SheetOrder): Promise<ReadonlyArray<{ id: string; text: string }>>;
}

export type MachineSheet = Pick<TypewriterEngine, 'sheet' | 'leftMargin' | 'rightMargin'>;

export async function runExport(env: ExportEnvironment, request: ExportRequest, format: ExportFormat): Promise<ExportResult> {
  const built = buildExportDocument(request);
  if (isEmptyResult(built)) return { ok: false, message: built.empty };
  let bytes: Uint8Array;
  try {
    bytes = await renderExport(built, format, env.loadWriter);
  } catch (error) {
    return { ok: false, message: errorMessage(error) || ExportMessages.exportFailed };
  }
  if (!(bytes instanceof Uint8Array) || bytes.length === 0) return { ok: false, message: ExportMessages.emptyFile };
  const filename = exportFileName(built, format);
  const saved = await env.saver.saveExportBytes(bytes, filename, format);
  if (saved.ok) {
    return saved.downloadUrl === undefined
      ? { ok: true, filename }
      : { ok: true, filename, successDownload: { url: saved.downloadUrl, filename } };
  }
  if ('cancelled' in saved) return { ok: false, cancelled: true, message: ExportMessages.cancelled };
  return { ok: false, message: saved.message || ExportMessages.saveFailed };
}

export function toMenuResult(result: ExportResult): MenuResult {
  if (!result.ok) return { message: result.message };
  return result.successDownload ? { successDownload: result.successDownload } : {};
}

/** A sheet that cannot be read adds nothing, and the export goes on without it. */
async function loadQuietly(store: SheetSource, folder: string, id: string): Promise<SheetRecord | null> {
  try {
    return await store.loadSheet(folder, id);
  } catch {
    return null;
  }
}

/** Sheets in the given order, read a few at a time: a whole book is hundreds of files. */
async function loadAllQuietly(store: SheetSource, folder: string, ids: readonly string[]): Promise<Array<SheetRecord | null>> {
  const records: Array<SheetRecord | null> = new Array(ids.length).fill(null);
  let next = 0;
  const reader = async () => {
    while (next < ids.length) {
      const at = next++;
      records[at] = await loadQuietly(store, folder, ids[at]!);
    }
  };
  await Promise.all(Array.from({ length: Math.min(8, ids.length) }, reader));
  return records;
}

function textOfRecord(record: SheetRecord | null): string {
  if (!record?.sheet) return '';
  try {
    return sheetText(PageGrid.fromJSON(record.sheet as PageGridJSON));
  } catch {
    return '';
  }
}

async function guarded(run: () => Promise<ExportResult>): Promise<MenuResult> {
  try {
    return toMenuResult(await run());
  } catch (error) {
    return { message: errorMessage(error) || ExportMessages.exportFailed };
  }
}

/** The filed sheets' texts the source keeps at hand; none when it keeps none or cannot read them. */
async function filedTexts(store: SheetSource, folder: string, order: SheetOrder): Promise<Map<string, string>> {
  if (!store.loadSheetFacts) return new Map();
  try {
    return new Map((await store.loadSheetFacts(folder, order)).map((sheet) => [sheet.id, sheet.text]));
  } catch {
    // one record that cannot be read stops the whole read: each sheet is then read on its own
    return new Map();
  }
}

/** The texts of the given sheets: from the source's filed texts, and from their records for the rest. */
async function sheetTextsOf(store: SheetSource, book: OpenBook, ids: readonly string[]): Promise<Map<string, string>> {
  const folder = book.entry.folderName;
  const known = await filedTexts(store, folder, book.order);
  const unknown = ids.filter((id) => !known.has(id));
  const records = await loadAllQuietly(store, folder, unknown);
  unknown.forEach((id, i) => known.set(id, textOfRecord(records[i] ?? null)));
  return new Map(ids.map((id) => [id, known.get(id) ?? '']));
}

export function exportBook(env: ExportEnvironment, book: OpenBook, store: SheetSource, format: ExportFormat): Promise<MenuResult> {
  return guarded(async () => {
    const sheetTexts = await sheetTextsOf(store, book, chapterSheetIds(book));
    return runExport(env, { kind: 'bound', loaded: book, sheetTexts }, format);
  });
}

function printWidthOf(record: SheetRecord): number {
  const machine = record.machine!;
  return machine.rightMargin > machine.leftMargin ? machine.rightMargin - machine.leftMargin : DEFAULT_PRINT_WIDTH;
}

export function exportSheets(
  env: ExportEnvironment,
  book: OpenBook,
  store: SheetSource,
  sheetIds: readonly string[],
  format: ExportFormat,
): Promise<MenuResult> {
  return guarded(async () => {
    const records = await loadAllQuietly(store, book.entry.folderName, sheetIds);
    const withMachine = records.find((record) => record?.machine);
    const index = sheetIds.length > 0 ? sheetOrdinal(book, sheetIds[0]!) : 1;
    const request: ExportRequest = {
      kind: 'sheet',
      bookTitle: bookDisplayTitle(book.book),
      texts: records.map(textOfRecord),
      index,
      ...(sheetIds.length > 1 ? { lastIndex: sheetOrdinal(book, sheetIds[sheetIds.length - 1]!) } : {}),
      ...(withMachine ? { printWidth: printWidthOf(withMachine) } : {}),
    };
    return runExport(env, request, format);
  });
}

export function exportMachineSheet(
  env: ExportEnvironment,
  book: OpenBook | null,
  engine: MachineSheet,
  format: ExportFormat,
  index = 1,
): Promise<MenuResult> {
  return guarded(() =>
    runExport(
      env,
      {
        kind: 'sheet',
        bookTitle: book ? bookDisplayTitle(book.book) : UNTITLED,
        texts: [sheetText(engine.sheet)],
        index,
        printWidth: engine.rightMargin > engine.leftMargin ? engine.rightMargin - engine.leftMargin : DEFAULT_PRINT_WIDTH,
      },
      format,
    ),
  );
}

export function exportNote(
  env: ExportEnvironment,
  book: OpenBook,
  items: readonly DeskItem[],
  noteId: string,
  format: ExportFormat,
): Promise<MenuResult> {
  return guarded(async () => {
    const item = items.find((candidate) => candidate.id === noteId);
    if (!item || item.kind !== 'sticker') return { ok: false, message: ExportMessages.noteNotFound };
    const request: ExportRequest = {
      kind: 'note',
      bookTitle: bookDisplayTitle(book.book),
      text: item.text,
      noteIndex: noteOrdinal(items, noteId),
    };
    return runExport(env, request, format);
  });
}
