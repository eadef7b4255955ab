import type { SheetRecord } from '../model';
import type { BookFiles } from './book-files';
import { setAside, writeRecord, writeRecordText } from './book-files';
import { newestRevision, noteOutsideChange, noteReadHash, saveRevision, saveRevisionOfText, seenHash } from './housekeeping';
import { contentHash } from './hashing';
import { encodeRecord } from './json-encoding';
import { dataPath, RecordFiles } from './layout';
import { sheetFacts, textOfSheet, type MirrorSheet, type SheetFacts } from './mirror-format';
import { persistError, type PersistError } from './persist-error';
import { namesIn, presentAt, readAhead } from './read-ahead';
import { damagedTextFor, parseRecord, readText, UNREADABLE } from './record-files';
import { sheetRecordShape } from './record-shapes';
import type { SheetCache } from './sheet-cache';
import { currentSummary, writeSummary } from './sheet-summary';

/** Reading and writing a book's sheet records, with what the store knows of them. */
export interface SheetFiles extends BookFiles {
  readonly cache: SheetCache;
  readonly written: WrittenSheets;
}

/** A sheet file as this run last wrote it: its exact text, and what a later save needs of the record. */
interface WrittenSheet {
  readonly id: string;
  readonly variantOf: string | null;
  readonly sheetText: string;
  readonly fileText: string;
  /** Written by a save of a sheet in progress (`saveSheet` with `inProgress`). */
  readonly inProgress: boolean;
}

/**
 * The last few sheet files written, so that the next save of the sheet in the machine
 * need not parse again, at every automatic save, the record it wrote a few seconds
 * before. A file is taken as known only while it holds exactly the text written.
 */
export interface WrittenSheets {
  find(path: string, fileText: string): WrittenSheet | null;
  remember(path: string, sheet: WrittenSheet): void;
}

export function createWrittenSheets(limit = 2): WrittenSheets {
  const sheets = new Map<string, WrittenSheet>();
  return {
    find: (path, fileText) => {
      const known = sheets.get(path);
      return known && known.fileText === fileText ? known : null;
    },
    remember(path, sheet) {
      sheets.delete(path);
      sheets.set(path, sheet);
      for (const oldest of sheets.keys()) {
        if (sheets.size <= limit) break;
        sheets.delete(oldest);
      }
    },
  };
}

export function sheetPath(folder: string, id: string): string {
  return dataPath(folder, RecordFiles.sheets, `${id}.json`);
}

/** Facts of a record, with the hash of its file when known; nothing when its grid cannot be read (it then fails where it is used). */
export function factsOf(record: SheetRecord, text?: string, sha256?: string | null): SheetFacts | null {
  try {
    const facts = sheetFacts(record, text ?? textOfSheet(record));
    if (sha256) facts.sha256 = sha256;
    return facts;
  } catch {
    return null;
  }
}

/** A stored record as read, with `stackId` null when it has none. */
function asStored(sheet: SheetRecord): SheetRecord {
  if (sheet.stackId === undefined) sheet.stackId = null;
  return sheet;
}

/**
 * A sheet file that does not read as a sheet (cut off by a crash, damaged outside) is
 * set aside and replaced by its newest revision when it has one; without one it is
 * missing from the book from now on, its text kept in the trash. Either way the writer
 * is told which file it was.
 */
async function recoverSheet(files: SheetFiles, folder: string, id: string, path: string, damage: PersistError): Promise<SheetRecord | null> {
  const revision = await newestRevision(files.fs, folder, id);
  if (!revision) {
    await setAside(files, folder, path, damage, 'the sheet has no earlier version to go back to and is missing from the book');
    return null;
  }
  await setAside(files, folder, path, damage, `the sheet was restored as it was saved at ${new Date(revision.savedAt).toISOString()}`);
  await writeRecord(files.fs, path, revision.sheet, 'sheet');
  return asStored(revision.sheet);
}

function parseSheet(files: SheetFiles, folder: string, id: string, path: string, text: string): Promise<SheetRecord | null> | SheetRecord {
  try {
    return asStored(parseRecord(path, text, sheetRecordShape));
  } catch (damage) {
    return recoverSheet(files, folder, id, path, damage as PersistError);
  }
}

export async function readSheet(files: SheetFiles, folder: string, id: string): Promise<SheetRecord | null> {
  const path = sheetPath(folder, id);
  if (!(await files.fs.exists(path))) return null;
  const text = await readText(files.fs, path);
  noteReadHash(files.fs, folder, path, await contentHash(text));
  return parseSheet(files, folder, id, path, text);
}

/** Reads a sheet and keeps its facts, unless a write of the book ran meanwhile. */
export async function loadSheet(files: SheetFiles, folder: string, id: string): Promise<SheetRecord | null> {
  const stamp = files.cache.stamp(folder);
  const sheet = await readSheet(files, folder, id);
  if (sheet) files.cache.rememberRead(folder, stamp, factsOf(sheet));
  return sheet;
}

/**
 * Writes a sheet; when its text changed, the previous record is kept as a revision
 * first. The previous record is always read from disk: a sheet changed outside must
 * reach the revisions, not be overwritten unseen. Only a file holding exactly what this
 * run wrote there is not parsed again.
 *
 * `inProgress`: the automatic save of a sheet still being typed. A text that such a save
 * of this run wrote is a moment of the typing, not a version: it is replaced without a
 * revision, so that a stretch of typing keeps one revision (the text before it), however
 * many saves it takes.
 *
 * `beforeWrite` hears the hash of the file about to be written, before it is written.
 */
export async function saveSheet(
  files: SheetFiles,
  folder: string,
  sheet: SheetRecord,
  inProgress = false,
  beforeWrite?: (sha256: string) => Promise<void>,
): Promise<void> {
  const path = sheetPath(folder, sheet.id);
  // what this run last read or wrote of the sheet, before anything below reads it again
  const seen = seenHash(files.fs, folder, path);
  const onDisk = (await files.fs.exists(path)) ? await readText(files.fs, path) : null;
  const known = onDisk === null ? null : files.written.find(path, onDisk);
  // Another computer's save arrived through a sync program since this run saw the file.
  // When this side holds the sheet as it was seen, the other text stays; otherwise both do.
  const elsewhere = onDisk !== null && !known && seen !== undefined && (await contentHash(onDisk)) !== seen;
  if (elsewhere && (await contentHash(encodeRecord(sheet))) === seen) {
    noteOutsideChange(files.fs, { path, outcome: 'kept-theirs' });
    return;
  }
  const previous = onDisk === null || known ? null : await parseSheet(files, folder, sheet.id, path, onDisk);
  let record = sheet;
  let text: string | undefined;
  if (known || previous) {
    const previousText = known ? known.sheetText : textOfSheet(previous!);
    text = textOfSheet(sheet);
    if (previousText !== text) {
      const sameStretch = inProgress && known?.inProgress === true;
      if (known && !sameStretch) await saveRevisionOfText(files.fs, folder, known, known.fileText);
      else if (previous) {
        await saveRevision(files.fs, folder, previous, elsewhere);
        if (elsewhere) noteOutsideChange(files.fs, { path, outcome: 'sheet-both' });
      }
      const before = known ?? previous!;
      if (!sheet.variantOf) record = { ...sheet, variantOf: before.variantOf ?? before.id };
    }
  }
  await files.fs.mkdir(dataPath(folder, RecordFiles.sheets));
  const fileText = encodeRecord(record);
  if (beforeWrite) await beforeWrite(await contentHash(fileText));
  await files.cache.writing(folder, sheet.id, async () => {
    const sha256 = await writeRecordText(files.fs, path, fileText, 'sheet');
    const facts = factsOf(record, text, sha256);
    // a record without `stackId` reads back with it set, and a revision of it would hold it
    if (facts && record.stackId !== undefined) {
      files.written.remember(path, { id: record.id, variantOf: record.variantOf ?? null, sheetText: facts.text, fileText, inProgress });
    }
    return facts;
  });
}

/**
 * The sheets of the ids in order, those that do not exist left out. With `fromMemory`
 * a sheet known from this run comes as its facts and only the others are read (they
 * come as facts too, or as the record when its grid cannot be read); without, every
 * sheet is read and comes as its record. Reads run a few ahead; a sheet written while
 * this runs is read again in its turn rather than taken from a read started earlier.
 */
export async function* storedSheets(files: SheetFiles, folder: string, ids: readonly string[], fromMemory: boolean): AsyncGenerator<MirrorSheet> {
  const { fs, cache } = files;
  const stamp = cache.stamp(folder);
  let unknown = fromMemory ? ids.filter((id) => !cache.has(folder, id)) : ids;
  const listed = unknown.length > 0 ? await namesIn(fs, dataPath(folder, RecordFiles.sheets)) : new Set<string>();
  if (fromMemory && unknown.length > 0 && cache.needsSummary(folder)) {
    cache.rememberSummary(folder, stamp, await currentSummary(fs, folder, listed));
    unknown = unknown.filter((id) => !cache.has(folder, id));
  }
  const aheadPaths = ids.map((id) => ((!fromMemory || !cache.has(folder, id)) && listed.has(`${id}.json`) ? sheetPath(folder, id) : null));
  const ahead = readAhead(fs, aheadPaths);
  for (const [i, id] of ids.entries()) {
    const remembered = fromMemory ? cache.get(folder, id) : undefined;
    if (remembered) {
      yield remembered;
      continue;
    }
    const path = sheetPath(folder, id);
    // a read ahead that a write of this sheet overtook is read again, under a stamp of its own
    const aheadKept = aheadPaths[i] !== null && cache.untouched(stamp, id);
    const readStamp = aheadKept ? stamp : cache.stamp(folder);
    let reading: Promise<string | null> | null = null;
    if (aheadKept) reading = ahead(i);
    else if (await presentAt(fs, listed, path)) reading = fs.read(path);
    const text = await reading?.then(
      (read) => read,
      // gone since it was listed: missing, as it would have been found; otherwise a read failure
      async (failure: unknown) => {
        const damaged = damagedTextFor(failure);
        if (damaged !== null) return damaged;
        if (await fs.exists(path)) throw persistError(path, failure, { human: UNREADABLE });
        return null;
      },
    );
    if (text === null || text === undefined) continue;
    const sheet = await parseSheet(files, folder, id, path, text);
    if (!sheet) continue;
    const sha256 = await contentHash(text);
    noteReadHash(fs, folder, path, sha256);
    const facts = factsOf(sheet, undefined, sha256);
    files.cache.rememberRead(folder, readStamp, facts);
    yield fromMemory && facts ? facts : sheet;
  }
}

/** Writes the book's summary file when sheets had to be read from their records since it was last written. */
export async function updateSummary(files: SheetFiles, folder: string): Promise<void> {
  const known = files.cache.takeSummaryUpdate(folder);
  if (known) await writeSummary(files.fs, folder, known.values());
}
