import { newId, type SheetRecord } from '../model';
import type { StorageBackend } from './backend';
import { withBookLock } from './book-lock';
import { contentHash } from './hashing';
import { encodeCompact, encodeRecord, encodeRecordAround } from './json-encoding';
import { bookRel, DataFiles, dataPath, TRASH_FOLDER } from './layout';
import { isSoundRecord, readText, soundRecord } from './record-files';
import { mergeRecordTexts } from './record-merge';
import { decideReplace } from './replace-rule';
import { idAt, listAt, mapAt, numberAt, objectAt, sheetRecordShape, textAt, type Shape } from './record-shapes';

export type OpKind = 'json' | 'sheet' | 'trash' | 'revision' | 'backup' | 'md-conflict';

export interface OpRecord {
  at: number;
  kind: OpKind;
  path: string;
  sha256?: string;
}

export interface ChecksumIndex {
  updatedAt: number;
  files: Record<string, string>;
}

export interface PendingMarker {
  at: number;
  paths: string[];
}

export interface RevisionRecord {
  id: string;
  sheetId: string;
  variantOf: string;
  savedAt: number;
  /** Set when the version came from another computer (through a file-sync program) while the sheet changed here too. */
  fromElsewhere?: true;
  sheet: SheetRecord;
}

/** A record found changed by another computer when this one came to replace it, and what became of it. */
export interface OutsideChange {
  path: string;
  outcome:
    /** Nothing had changed here: the other computer's text stays. */
    | 'kept-theirs'
    /** Both sides added to a list record: the two were joined. */
    | 'joined'
    /** Both sides changed a record that does not join: this side's is written, the other's kept in the trash. */
    | 'kept-both'
    /** Both sides changed a sheet: this side's is written, the other's kept among its earlier versions. */
    | 'sheet-both';
}

const checksumShape: Shape<ChecksumIndex> = (value, where) => {
  const index = objectAt(value, where);
  numberAt(index.updatedAt, `${where}.updatedAt`);
  mapAt(index.files, `${where}.files`, textAt);
  return index as unknown as ChecksumIndex;
};

const pendingShape: Shape<PendingMarker> = (value, where) => {
  const marker = objectAt(value, where);
  numberAt(marker.at, `${where}.at`);
  listAt(marker.paths, `${where}.paths`, (v, w) => textAt(v, w, 4096));
  return marker as unknown as PendingMarker;
};

export const revisionShape: Shape<RevisionRecord> = (value, where) => {
  const revision = objectAt(value, where);
  idAt(revision.id, `${where}.id`);
  idAt(revision.sheetId, `${where}.sheetId`);
  numberAt(revision.savedAt, `${where}.savedAt`);
  sheetRecordShape(revision.sheet, `${where}.sheet`);
  return revision as unknown as RevisionRecord;
};

// The functions below that read, change and write back a housekeeping file take the
// book's lock; the *Now variants assume the caller holds it.

/**
 * The checksum index as this backend last wrote it, per book. The index is rewritten whole on every tracked write;
 * reading it back each time would cost as much again as the write. Only what was
 * written successfully is kept: after a failed write the file may hold either text, so
 * the next update reads it again. The library store forgets a
 * book when it (re)opens it or moves its folder, as the files may have changed outside.
 */
interface WrittenHousekeeping {
  checksums?: ChecksumIndex;
  /** The hash of the text each record file was last given by a whole tracked write here. */
  records?: Map<string, string>;
  /** The hash of each record's text as last read into the open book, for records not written since. */
  reads?: Map<string, string>;
  /**
   * The other computer's text of a record joined with this side's: joined again into each
   * later write of it, since the book in memory does not hold what it added.
   */
  partners?: Map<string, string>;
}

// Module-wide, keyed by the backend: what was written through a backend is known to
// everyone writing through it, and goes with it.
const written = new WeakMap<StorageBackend, Map<string, WrittenHousekeeping>>();

function writtenFor(backend: StorageBackend, book: string): WrittenHousekeeping {
  let perBook = written.get(backend);
  if (!perBook) {
    perBook = new Map();
    written.set(backend, perBook);
  }
  let known = perBook.get(book);
  if (!known) {
    known = {};
    perBook.set(book, known);
  }
  return known;
}

// What was found changed by another computer, until the store tells it. Kept apart from
// what was written, which is forgotten whenever a book is opened again.
const outside = new WeakMap<StorageBackend, OutsideChange[]>();

export function noteOutsideChange(backend: StorageBackend, change: OutsideChange): void {
  const list = outside.get(backend) ?? [];
  list.push(change);
  outside.set(backend, list);
}

/** The records found changed elsewhere since the last call, for telling the writer. */
export function takeOutsideChanges(backend: StorageBackend): OutsideChange[] {
  const list = outside.get(backend) ?? [];
  outside.delete(backend);
  return list;
}

/** The text of a record as read into the open book: a later write compares the file with it before replacing it. */
export async function noteRecordRead(backend: StorageBackend, book: string, path: string, text: string): Promise<void> {
  (writtenFor(backend, book).reads ??= new Map()).set(path, await contentHash(text));
}

/** `noteRecordRead` of a text whose hash is known already. */
export function noteReadHash(backend: StorageBackend, book: string, path: string, sha256: string): void {
  (writtenFor(backend, book).reads ??= new Map()).set(path, sha256);
}

/** The hash of what this program last wrote to a record or read from it, if it did since the book was last opened. */
export function seenHash(backend: StorageBackend, book: string, path: string): string | undefined {
  const known = written.get(backend)?.get(book);
  return known?.records?.get(path) ?? known?.reads?.get(path);
}

/** Makes the next update of the book's log and checksum index read them from disk again. */
export function forgetHousekeeping(backend: StorageBackend, book?: string): void {
  if (book === undefined) written.delete(backend);
  else written.get(backend)?.delete(book);
}

/** A record file changed here other than by a tracked write: its next tracked write is made whatever it holds. */
export function forgetWrittenText(backend: StorageBackend, book: string, path: string): void {
  written.get(backend)?.get(book)?.records?.delete(path);
  written.get(backend)?.get(book)?.reads?.delete(path);
}

function freshChecksums(): ChecksumIndex {
  return { updatedAt: 0, files: {} };
}

/**
 * The checksum index, or null when the file is damaged (a save was cut off while it
 * was written). The index only serves to notice unfinished saves; a damaged one is
 * moved to the trash and the next tracked write starts a fresh one.
 */
async function readChecksumsOrNull(backend: StorageBackend, book: string): Promise<ChecksumIndex | null> {
  const path = dataPath(book, DataFiles.checksums);
  if (!(await backend.exists(path))) return freshChecksums();
  return soundRecord(await readText(backend, path), checksumShape);
}

async function readChecksumsNow(backend: StorageBackend, book: string): Promise<ChecksumIndex> {
  const index = await readChecksumsOrNull(backend, book);
  if (index) return index;
  await moveToTrashNow(backend, book, dataPath(book, DataFiles.checksums));
  return freshChecksums();
}

async function writeChecksumsNow(backend: StorageBackend, book: string, index: ChecksumIndex): Promise<void> {
  index.updatedAt = Date.now();
  await backend.write(dataPath(book, DataFiles.checksums), encodeRecord(index));
}

/** The index as last written here, unless the file is gone (a missing index starts afresh, as on disk). */
async function checksumsForUpdateNow(backend: StorageBackend, book: string): Promise<ChecksumIndex> {
  const path = dataPath(book, DataFiles.checksums);
  if (!(await backend.exists(path))) return freshChecksums();
  return writtenFor(backend, book).checksums ?? (await readChecksumsNow(backend, book));
}

async function setChecksumNow(backend: StorageBackend, book: string, path: string, sha256: string): Promise<void> {
  const known = writtenFor(backend, book);
  const index = await checksumsForUpdateNow(backend, book);
  // the index object may be the remembered one: until its write has succeeded it must not be trusted
  delete known.checksums;
  index.files[path] = sha256;
  await writeChecksumsNow(backend, book, index);
  known.checksums = index;
}

/**
 * Appends one line to the operations log. A line cut off by an interrupted append (a kill,
 * a full disk) is ended first by the backend, so that it stays one unreadable line
 * (readers skip it) instead of swallowing the record appended now; the log itself is never
 * read here, so a cut inside a character stops nothing.
 */
async function appendOpNow(backend: StorageBackend, book: string, record: OpRecord): Promise<void> {
  await backend.append(dataPath(book, DataFiles.opsLog), `${encodeCompact(record)}\n`, { startLine: true });
}

export function readChecksums(backend: StorageBackend, book: string): Promise<ChecksumIndex> {
  return withBookLock(backend, book, () => readChecksumsNow(backend, book));
}

export function writeChecksums(backend: StorageBackend, book: string, index: ChecksumIndex): Promise<void> {
  return withBookLock(backend, book, () => {
    // the caller keeps the object and may change it later: read the file back next time
    delete writtenFor(backend, book).checksums;
    return writeChecksumsNow(backend, book, index);
  });
}

export function appendOp(backend: StorageBackend, book: string, record: OpRecord): Promise<void> {
  return withBookLock(backend, book, () => appendOpNow(backend, book, record));
}

/**
 * Writes a record file and then notes its hash and the operation; returns the hash of what
 * the file holds afterwards. The whole runs under the book's lock: were two writes of one
 * file to interleave, the index could name the earlier text while the file holds the
 * later, which reads as an unfinished save.
 *
 * A record (kind "json") is replaced only when the file is still what this program last
 * read or wrote there: another computer's text that arrived meanwhile is kept, joined
 * with this side's where the record is a list, or else moved to the trash with this
 * side's written (see `decideReplace`). Sheets are compared by `saveSheet` itself.
 */
export function trackedWrite(backend: StorageBackend, book: string, path: string, text: string, kind: 'json' | 'sheet'): Promise<string> {
  return withBookLock(backend, book, async () => {
    let sha256 = await contentHash(text);
    const known = writtenFor(backend, book);
    const records = (known.records ??= new Map());
    // Every save writes the book's records whole, most of them as they were: a text this
    // very backend has already written to the file, index and log included, is not
    // written again. A write that fails half-way leaves the file unknown until written whole.
    if (records.get(path) === sha256) return sha256;
    if (kind === 'json') {
      const partner = known.partners?.get(path);
      const joined = partner === undefined ? null : mergeRecordTexts(path, text, partner);
      if (joined !== null && joined !== text) {
        text = joined;
        sha256 = await contentHash(text);
        if (records.get(path) === sha256) return sha256;
      }
      const seen = records.get(path) ?? known.reads?.get(path);
      const onDiskText = (await backend.exists(path)) ? await readText(backend, path) : null;
      const onDisk = onDiskText === null ? null : await contentHash(onDiskText);
      const recorded = seen === undefined && onDisk !== null ? (await checksumsForUpdateNow(backend, book)).files[path] : undefined;
      const decision = decideReplace({ seen, recorded, onDisk, mine: sha256 });
      if (decision === 'keep-theirs') {
        // what was seen stays the base: a later change here is then told as a conflict, not written blindly
        noteOutsideChange(backend, { path, outcome: 'kept-theirs' });
        return onDisk!;
      }
      if (decision === 'conflict') {
        const merged = mergeRecordTexts(path, text, onDiskText!);
        if (merged !== null) {
          (known.partners ??= new Map()).set(path, onDiskText!);
          text = merged;
          sha256 = await contentHash(text);
          noteOutsideChange(backend, { path, outcome: 'joined' });
        } else {
          await keepTextInTrashNow(backend, book, path, onDiskText!);
          noteOutsideChange(backend, { path, outcome: 'kept-both' });
        }
      }
    }
    records.delete(path);
    known.reads?.delete(path);
    await backend.write(path, text);
    await setChecksumNow(backend, book, path, sha256);
    await appendOpNow(backend, book, { at: Date.now(), kind, path, sha256 });
    records.set(path, sha256);
    return sha256;
  });
}

export function markPending(backend: StorageBackend, book: string, paths: string[]): Promise<void> {
  const marker: PendingMarker = { at: Date.now(), paths };
  return withBookLock(backend, book, () => backend.write(dataPath(book, DataFiles.pending), encodeRecord(marker)));
}

export function clearPending(backend: StorageBackend, book: string): Promise<void> {
  return withBookLock(backend, book, async () => {
    const path = dataPath(book, DataFiles.pending);
    if (await backend.exists(path)) await backend.remove(path);
  });
}

/**
 * Whether the last save of the book was cut off: its marker is still there. A marker whose
 * records all match their checksums is told once and then removed, since the save may have
 * been cut off before it wrote anything, and then the changes it carried are not on disk; a
 * marker with a record that does not match stays until a save completes.
 */
export function detectUnfinishedSave(backend: StorageBackend, book: string): Promise<boolean> {
  return withBookLock(backend, book, async () => {
    const pendingPath = dataPath(book, DataFiles.pending);
    if (!(await backend.exists(pendingPath))) return false;
    // a marker or an index cut off while written is itself the trace of an interrupted save
    const markerText = await readText(backend, pendingPath);
    if (!isSoundRecord(markerText, pendingShape)) return true;
    const marker = JSON.parse(markerText) as PendingMarker;
    for (const path of marker.paths) {
      const index = await readChecksumsOrNull(backend, book);
      if (!index) return true;
      const recorded = index.files[path];
      if (recorded === undefined || !(await backend.exists(path))) continue;
      if ((await contentHash(await readText(backend, path))) !== recorded) return true;
    }
    await backend.remove(pendingPath);
    return true;
  });
}

export function saveRevision(backend: StorageBackend, book: string, old: SheetRecord, fromElsewhere = false): Promise<void> {
  return saveRevisionOfText(backend, book, old, encodeRecord(old), fromElsewhere);
}

/** `saveRevision` of a record known by its id, its `variantOf` and its own encoded text. */
export async function saveRevisionOfText(
  backend: StorageBackend,
  book: string,
  old: Pick<SheetRecord, 'id' | 'variantOf'>,
  oldText: string,
  fromElsewhere = false,
): Promise<void> {
  const id = newId();
  const folder = dataPath(book, DataFiles.revisions, old.id);
  await backend.mkdir(folder);
  const revision: Omit<RevisionRecord, 'sheet'> = {
    id,
    sheetId: old.id,
    variantOf: old.variantOf ?? old.id,
    savedAt: Date.now(),
    ...(fromElsewhere ? { fromElsewhere: true as const } : {}),
  };
  const path = `${folder}/${id}.json`;
  await backend.write(path, encodeRecordAround(revision, 'sheet', oldText));
  await appendOp(backend, book, { at: Date.now(), kind: 'revision', path });
}

/** The longest name a file system takes, in bytes. */
const NAME_MAX_BYTES = 255;

/**
 * The name a file gets in the trash: it keeps its whole former path, book folder included,
 * as far as a name can hold it; a longer one keeps the end, where the file's own name is,
 * cut at a whole character.
 */
export function trashName(path: string, now: number): string {
  const stamp = `${now}-`;
  let flat = path.replace(/[/\\]/g, '_');
  const encoder = new TextEncoder();
  while (encoder.encode(stamp + flat).length > NAME_MAX_BYTES) flat = Array.from(flat).slice(1).join('');
  return stamp + flat;
}

export function moveToTrash(backend: StorageBackend, book: string, path: string): Promise<void> {
  return withBookLock(backend, book, () => moveToTrashNow(backend, book, path));
}

/**
 * Moves the entry itself: its bytes stay exactly as they were, whatever they are (text,
 * bytes in another encoding, a link, something huge), and nothing is read.
 */
async function moveToTrashNow(backend: StorageBackend, book: string, path: string): Promise<void> {
  if (!(await backend.exists(path).catch(() => true))) return;
  const trash = bookRel(book, TRASH_FOLDER);
  await backend.mkdir(trash);
  // two moves of one path within a millisecond must not overwrite the earlier copy
  let stamp = Date.now();
  while (await backend.exists(`${trash}/${trashName(path, stamp)}`)) stamp++;
  forgetWrittenText(backend, book, path);
  await backend.rename(path, `${trash}/${trashName(path, stamp)}`);
  await appendOpNow(backend, book, { at: Date.now(), kind: 'trash', path });
}

/** Keeps a text read from a file that is gone since (removed by the host as a killed write's copy) in the trash, as moving the file would have. */
export function keepTextInTrash(backend: StorageBackend, book: string, path: string, text: string): Promise<void> {
  return withBookLock(backend, book, () => keepTextInTrashNow(backend, book, path, text));
}

async function keepTextInTrashNow(backend: StorageBackend, book: string, path: string, text: string): Promise<void> {
  const trash = bookRel(book, TRASH_FOLDER);
  await backend.mkdir(trash);
  let stamp = Date.now();
  while (await backend.exists(`${trash}/${trashName(path, stamp)}`)) stamp++;
  await backend.write(`${trash}/${trashName(path, stamp)}`, text);
  await appendOpNow(backend, book, { at: Date.now(), kind: 'trash', path });
}

export async function listFilesRecursive(backend: StorageBackend, folder: string): Promise<string[]> {
  if (!(await backend.exists(folder))) return [];
  const files: string[] = [];
  for (const entry of await backend.list(folder)) {
    const path = folder === '' ? entry.name : `${folder}/${entry.name}`;
    if (entry.is_dir) files.push(...(await listFilesRecursive(backend, path)));
    else files.push(path);
  }
  return files;
}

/**
 * Every sound revision of a sheet, newest first: its earlier versions, as the writer may
 * look back on them. A revision file that cannot be read is passed over; it stays where it is.
 */
export async function readRevisions(backend: StorageBackend, book: string, sheetId: string): Promise<RevisionRecord[]> {
  const folder = dataPath(book, DataFiles.revisions, sheetId);
  if (!(await backend.exists(folder))) return [];
  const revisions: RevisionRecord[] = [];
  for (const entry of await backend.list(folder)) {
    if (entry.is_dir || !entry.name.endsWith('.json')) continue;
    const text = await backend.read(`${folder}/${entry.name}`).catch(() => '');
    const revision = soundRecord(text, revisionShape);
    if (revision && revision.sheet.id === sheetId) revisions.push(revision);
  }
  return revisions.sort((a, b) => b.savedAt - a.savedAt);
}

/**
 * The newest sound revision of a sheet: the last good copy of a sheet file that was cut
 * off or damaged. Null when the sheet has none.
 */
export async function newestRevision(backend: StorageBackend, book: string, sheetId: string): Promise<RevisionRecord | null> {
  return (await readRevisions(backend, book, sheetId))[0] ?? null;
}
