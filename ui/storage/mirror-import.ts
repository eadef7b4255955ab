import { newId, type SheetRecord } from '../model';
import type { StorageBackend } from './backend';
import { contentHash } from './hashing';
import { appendOp } from './housekeeping';
import { BookPaths, DataFiles, dataPath } from './layout';
import { conflictFileContent, FRONT_MATTER_ID_KEY, sheetFileContent, textOfSheet } from './mirror-format';
import { hostErrorCode } from './host-commands';
import { isInTheWay, OUTSIDE_TEXT, OUTSIDE_TEXT_EXACT } from './record-files';
import { isSafeId } from './record-shapes';
import { readMdSync, writeMdSync, type MdSyncEntry } from './mirror-sync-index';
import { namesIn, readAhead } from './read-ahead';
import { normalizeText, paginateText, textToSheet } from './text-layout';

export function stripFrontMatter(text: string): string {
  const t = normalizeText(text);
  if (!t.startsWith('---')) return t;
  const close = t.indexOf('\n---', 3);
  if (close < 0) return t;
  const after = t.slice(close + 4);
  const blank = /^\s*/.exec(after)![0];
  const lastBreak = blank.lastIndexOf('\n');
  return lastBreak < 0 ? after : after.slice(lastBreak + 1);
}

const FRONT_MATTER_ID = new RegExp(`${FRONT_MATTER_ID_KEY}:\\s*(\\S+)`);
const SHEET_MARKER = /<!--\s*clattern:sheet id="([^"]*)"/;
// Only the program's own markers are taken out of a body: a comment the writer typed is
// part of the text and must come back as it went out.
const SHEET_MARKER_LINE = /<!--\s*clattern:sheet id="[^"]*"\s*-->\n?/g;

export interface ParsedMirrorFile {
  id: string | null;
  body: string;
}

export function parseMirrorFile(text: string): ParsedMirrorFile {
  const t = stripFrontMatter(text);
  const frontMatterId = FRONT_MATTER_ID.exec(t)?.[1] ?? FRONT_MATTER_ID.exec(text)?.[1] ?? null;
  // an id becomes a file name: one that is not an id is no id at all
  const markerId = SHEET_MARKER.exec(t)?.[1];
  const id = [markerId, frontMatterId].find((candidate) => isSafeId(candidate)) ?? null;
  const body = t.replace(/^---[\s\S]*?---\n?/, '').replace(SHEET_MARKER_LINE, '').trim();
  return { id, body };
}

/** The file holds the start of what the mirror writes for the sheet and stops mid-line: an interrupted write. */
function isCutOffWrite(text: string, expected: string): boolean {
  return text !== '' && !text.endsWith('\n') && text.length < expected.length && expected.startsWith(text);
}

/** The merged text, or null when both sides changed the common ancestor differently. */
export function mergeThreeWay(base: string, app: string, file: string): string | null {
  if (app === file) return app;
  if (app === base) return file;
  if (file === base) return app;
  return null;
}

export interface ExternalEditsResult {
  imported: number;
  conflicts: string[];
}

/**
 * Files sheets that did not fit on the edited sheet right after it. Without it the rest
 * of a long external edit would be cut off; the library store supplies it.
 */
export type FileOverflowSheets = (edited: SheetRecord, overflow: SheetRecord[]) => Promise<void>;

function overflowRecords(rest: string, edited: SheetRecord, stackId: string, now: number): SheetRecord[] {
  if (rest.trim() === '') return [];
  return paginateText(rest).map((grid) => ({
    id: newId(),
    createdAt: now,
    completedAt: now,
    sheet: grid.toJSON() as unknown as SheetRecord['sheet'],
    machine: null,
    sceneId: edited.sceneId,
    variantOf: null,
    ejectedAt: now,
    stackId,
  }));
}

/**
 * Starts reading the mirror files that their folders' listings show, a few ahead of
 * their turn; the others are undefined and asked about in turn. Reading early is safe
 * because reading edits back writes only inside the data folder, never a mirror file.
 */
async function readListedAhead(backend: StorageBackend, book: string, paths: readonly string[]): Promise<(index: number) => Promise<string | null> | undefined> {
  const listings = new Map<string, Set<string>>();
  const aheadPaths: (string | null)[] = [];
  const dataFolder = dataPath(book);
  for (const path of paths) {
    const cut = path.lastIndexOf('/');
    const folder = path.slice(0, Math.max(cut, 0));
    let listed = listings.get(folder);
    if (!listed) {
      listed = cut > 0 ? await namesIn(backend, folder) : new Set();
      listings.set(folder, listed);
    }
    aheadPaths.push(listed.has(path.slice(cut + 1)) && !path.startsWith(`${dataFolder}/`) ? path : null);
  }
  const ahead = readAhead(backend, aheadPaths, undefined, OUTSIDE_TEXT_EXACT);
  return (index) => (aheadPaths[index] !== null ? ahead(index) : undefined);
}

export async function importExternalEdits(
  backend: StorageBackend,
  book: string,
  loadSheet: (id: string) => Promise<SheetRecord | null | undefined>,
  saveSheet: (sheet: SheetRecord) => Promise<void>,
  fileOverflow: FileOverflowSheets,
): Promise<ExternalEditsResult> {
  const index = await readMdSync(backend, book);
  const result: ExternalEditsResult = { imported: 0, conflicts: [] };
  const wholeManuscript = `${book}/${BookPaths.fullManuscript}`;
  const entries = Object.entries(index.paths).filter((pair): pair is [string, MdSyncEntry & { sheetId: string }] => pair[0] !== wholeManuscript && !!pair[1].sheetId);
  const ahead = await readListedAhead(backend, book, entries.map(([path]) => path));
  for (const [i, [path, entry]] of entries.entries()) {
    const early = ahead(i);
    let text: string | null;
    // a file that is not UTF-8 text (saved in another encoding, or not text at all) is read as
    // far as it is text, and only ever kept as a conflict: merged, it would garble the sheet
    let exact = true;
    try {
      if (early === undefined) text = (await backend.exists(path)) ? await backend.read(path, OUTSIDE_TEXT_EXACT) : null;
      // a listed file gone by its turn is skipped, as it would have been had it been asked about then
      else text = await early.catch(async (failure: unknown) => ((await backend.exists(path)) ? Promise.reject(failure) : null));
    } catch (failure) {
      // what stands in the way (a folder, a link out, a FIFO, a huge file) is no edit; the mirror write sets it aside
      if (isInTheWay(failure)) continue;
      if (hostErrorCode(failure) !== 'invalid-utf8') throw failure;
      text = await backend.read(path, OUTSIDE_TEXT);
      exact = false;
    }
    if (text === null) continue;
    const hash = await contentHash(text);
    if (hash === entry.sha256) continue;
    const parsed = parseMirrorFile(text);
    const sheetId = parsed.id ?? entry.sheetId;
    const record = await loadSheet(sheetId);
    if (!record) continue;
    // a write of this very file that was cut off is no edit: the next mirror write redoes it
    if (isCutOffWrite(text, sheetFileContent(record))) continue;
    const app = textOfSheet(record).trim();
    const base = entry.baseText ?? app;
    // a file emptied or cut short outside (a sync tool can leave it so) never wipes text
    // without the writer's say: it is a conflict, and both texts are kept
    const shrunk = app !== '' && parsed.body !== base && base.startsWith(parsed.body);
    const merged = shrunk || !exact ? null : mergeThreeWay(base, app, parsed.body);
    if (merged === null) {
      const conflictPath = dataPath(book, DataFiles.conflicts, `${sheetId}.md`);
      await backend.mkdir(dataPath(book, DataFiles.conflicts));
      await backend.write(conflictPath, conflictFileContent(app, parsed.body));
      result.conflicts.push(conflictPath);
      await appendOp(backend, book, { at: Date.now(), kind: 'md-conflict', path });
      continue;
    }
    if (merged !== app) {
      const now = Date.now();
      const laid = textToSheet(merged);
      const stackId = record.stackId ?? newId();
      const overflow = overflowRecords(laid.rest, record, stackId, now);
      const updated: SheetRecord = {
        ...record,
        sheet: laid.sheet.toJSON() as unknown as SheetRecord['sheet'],
        variantOf: record.variantOf || record.id,
        completedAt: now,
      };
      if (overflow.length > 0) updated.stackId = stackId;
      await saveSheet(updated);
      if (overflow.length > 0) await fileOverflow(updated, overflow);
      result.imported++;
    }
    entry.sha256 = hash;
    entry.baseText = merged;
  }
  await writeMdSync(backend, book, index);
  return result;
}
