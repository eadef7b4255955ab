import type { BookRecord, Desk, Journal, SheetOrder, SheetRecord, StructureNode } from '../books';
import { chaptersOf, looseChapters, partsOf } from '../books';
import type { StorageBackend } from './backend';
import { contentHash } from './hashing';
import { moveToTrash } from './housekeeping';
import { bookRel, BookPaths, dataPath, FULL_MANUSCRIPT_NAME, RecordFiles } from './layout';
import {
  chapterFileContent,
  chapterFileName,
  journalDayContent,
  localDayName,
  noteFileContent,
  noteFileName,
  partFolderName,
  readmeContent,
  sheetFileContent,
  titlePageContent,
  twoDigits,
  wholeManuscriptContent,
} from './mirror-format';
import { parseMirrorFile } from './mirror-import';
import { readMdSync, writeMdSync, type MdSyncIndex, type MirrorFile } from './mirror-sync-index';

export interface MirrorRecords {
  book: BookRecord;
  structure: StructureNode[];
  order: SheetOrder;
  journal: Journal;
  desk: Desk;
  sheets: SheetRecord[];
}

export interface NamedContent {
  name: string;
  contents: string;
}

/**
 * Writes one mirror file. A file that already holds the text is left alone (most of a
 * book does not change between saves); a file that differs from what the mirror last
 * wrote there was edited outside the program since, and that edit goes to the trash
 * before it is overwritten instead of being lost.
 */
async function writeMirrorFile(backend: StorageBackend, book: string, path: string, content: string, recorded: MdSyncIndex | null): Promise<void> {
  if (recorded && (await backend.exists(path))) {
    const current = await backend.read(path);
    if (current === content) return;
    if ((await contentHash(current)) !== recorded.paths[path]?.sha256) await moveToTrash(backend, book, path);
  }
  await backend.write(path, content);
}

export async function syncMirrorFolder(
  backend: StorageBackend,
  book: string,
  folder: string,
  files: readonly NamedContent[],
  onWritten?: (path: string, content: string) => void,
  recorded: MdSyncIndex | null = null,
): Promise<void> {
  await backend.mkdir(folder);
  if (await backend.exists(folder)) {
    const keep = new Set(files.map((file) => file.name));
    for (const entry of await backend.list(folder)) {
      if (entry.is_dir || !entry.name.endsWith('.md') || keep.has(entry.name) || entry.name === FULL_MANUSCRIPT_NAME) continue;
      await moveToTrash(backend, book, `${folder}/${entry.name}`);
    }
  }
  for (const file of files) {
    const path = `${folder}/${file.name}`;
    await writeMirrorFile(backend, book, path, file.contents, recorded);
    onWritten?.(path, file.contents);
  }
}

export async function writeMarkdownMirror(backend: StorageBackend, book: string, records: MirrorRecords): Promise<MirrorFile[]> {
  const written: MirrorFile[] = [];
  const recorded = await readMdSync(backend, book);
  const sheets = new Map(records.sheets.map((sheet) => [sheet.id, sheet]));
  const put = async (rel: string, content: string) => {
    await writeMirrorFile(backend, book, rel, content, recorded);
    written.push({ rel, content });
  };

  for (const folder of [BookPaths.journal, BookPaths.notes, BookPaths.unsorted, BookPaths.importOriginals]) {
    await backend.mkdir(bookRel(book, folder));
  }
  await backend.mkdir(dataPath(book, RecordFiles.sheets));

  await put(bookRel(book, BookPaths.readme), readmeContent(records.book));
  await put(bookRel(book, BookPaths.title), titlePageContent(records.book));

  const unsorted = records.order.unsorted.map((id, i) => {
    const sheet = sheets.get(id);
    return { name: `${twoDigits(i + 1)} ${id.slice(0, 8)}.md`, contents: sheet ? sheetFileContent(sheet) : '', sheetId: sheet ? id : undefined };
  });
  await syncMirrorFolder(backend, book, bookRel(book, BookPaths.unsorted), unsorted, undefined, recorded);
  for (const file of unsorted) {
    const rel = bookRel(book, BookPaths.unsorted, file.name);
    written.push(file.sheetId !== undefined ? { rel, content: file.contents, sheetId: file.sheetId } : { rel, content: file.contents });
  }

  const groups = new Map<string, NamedContent[]>();
  const addChapter = (folder: string, chapter: StructureNode) => {
    const files = groups.get(folder) ?? [];
    files.push({ name: chapterFileName(chapter), contents: chapterFileContent(chapter, records.order.byScene[chapter.id] ?? [], sheets) });
    groups.set(folder, files);
  };
  for (const part of partsOf(records.structure)) {
    const folder = bookRel(book, BookPaths.manuscript, partFolderName(part));
    await backend.mkdir(folder);
    groups.set(folder, groups.get(folder) ?? []);
    for (const chapter of chaptersOf(records.structure, part.id)) addChapter(folder, chapter);
  }
  for (const chapter of looseChapters(records.structure)) addChapter(bookRel(book, BookPaths.manuscript), chapter);
  for (const [folder, files] of groups) {
    if (files.length === 0) continue;
    await syncMirrorFolder(backend, book, folder, files, (rel, content) => written.push({ rel, content }), recorded);
  }

  await put(bookRel(book, BookPaths.fullManuscript), wholeManuscriptContent(records.book, records.structure, records.order, sheets));

  const days = new Map<string, Journal['entries']>();
  for (const entry of records.journal.entries) {
    const name = localDayName(entry.createdAt);
    days.set(name, [...(days.get(name) ?? []), entry]);
  }
  for (const [name, entries] of days) await put(bookRel(book, BookPaths.journal, name), journalDayContent(entries));

  const notes = records.desk.items
    .filter((item) => item.kind === 'sticker' && item.text.trim() !== '')
    .map((item) => ({ name: noteFileName(item), contents: noteFileContent(item) }));
  await syncMirrorFolder(backend, book, bookRel(book, BookPaths.notes), notes, (rel, content) => written.push({ rel, content }), recorded);
  return written;
}

export async function recordMirrorSync(backend: StorageBackend, book: string, files: readonly MirrorFile[]): Promise<void> {
  const index = await readMdSync(backend, book);
  for (const file of files) {
    const sha256 = await contentHash(file.content);
    index.paths[file.rel] =
      file.sheetId !== undefined
        ? { sha256, sheetId: file.sheetId, baseText: parseMirrorFile(file.content).body }
        : { sha256, baseText: file.content };
  }
  await writeMdSync(backend, book, index);
}
