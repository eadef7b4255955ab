import { deskFromNotes, emptyDesk, normalizeLink, parseJournalMarkdown, withRotation, type Desk, type Journal, type LegacyNote } from '../model';
import type { StorageBackend } from './backend';
import { readDeskRecord, readJournalRecord, writeRecord, type BookFiles } from './book-files';
import { bookRel, dataPath, RecordFiles } from './layout';
import { readRecordOr } from './record-files';
import { legacyNoteShape } from './record-shapes';

export function newestFirst<T extends { createdAt: number }>(items: readonly T[]): T[] {
  return [...items].sort((a, b) => b.createdAt - a.createdAt);
}

/** The journal, newest first; a book of the older layout has its journal.md turned into the record once. */
export async function loadJournal(files: BookFiles, folder: string): Promise<Journal> {
  const stored = await readJournalRecord(files, folder);
  if (stored) return { entries: newestFirst(stored.entries) };
  const legacy = bookRel(folder, 'journal.md');
  if (await files.fs.exists(legacy)) {
    const entries = parseJournalMarkdown(await files.fs.read(legacy));
    await writeRecord(files.fs, dataPath(folder, RecordFiles.journal), { entries });
    return { entries };
  }
  return { entries: [] };
}

/** The notes of the older layout's `material` folder, newest first; those that do not read as notes are left out. */
export async function loadNotes(fs: StorageBackend, folder: string): Promise<LegacyNote[]> {
  const material = bookRel(folder, 'material');
  if (!(await fs.exists(material))) return [];
  const notes: LegacyNote[] = [];
  for (const entry of await fs.list(material)) {
    if (!entry.name.endsWith('.json')) continue;
    const note = await readRecordOr(fs, `${material}/${entry.name}`, legacyNoteShape, null);
    if (note) notes.push(note);
  }
  return newestFirst(notes);
}

/** The desk; a book without one gets it made from its older notes (or empty) and written. */
export async function loadDesk(files: BookFiles, folder: string, notes?: LegacyNote[]): Promise<Desk> {
  const path = dataPath(folder, RecordFiles.desk);
  let desk: Desk;
  if (await files.fs.exists(path)) {
    desk = await readDeskRecord(files, folder);
  } else {
    const legacy = notes ?? (await loadNotes(files.fs, folder));
    desk = legacy.length > 0 ? deskFromNotes(legacy) : emptyDesk();
    await writeRecord(files.fs, path, desk);
  }
  const items = (desk.items ?? []).map((item) => withRotation(item));
  return { items, links: (desk.links ?? []).map((link) => normalizeLink(link, items)) };
}
