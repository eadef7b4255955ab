import type { BookRecord, Desk, Journal, SheetOrder, StructureNode } from '../model';
import { chaptersOf, looseChapters, partsOf } from '../model';
import type { StorageBackend } from './backend';
import { contentHash } from './hashing';
import { moveToTrash } from './housekeeping';
import { bookRel, BookPaths, dataPath, FULL_MANUSCRIPT_NAME, nameInPath, RecordFiles } from './layout';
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
  type MirrorSheet,
} from './mirror-format';
import { parseMirrorFile } from './mirror-import';
import { readMdSync, writeMdSync, type MdSyncIndex, type MirrorFile } from './mirror-sync-index';
import { namesIn, readAhead } from './read-ahead';
import { isInTheWay, OUTSIDE_TEXT } from './record-files';

export interface MirrorRecords {
  book: BookRecord;
  structure: StructureNode[];
  order: SheetOrder;
  journal: Journal;
  desk: Desk;
  sheets: readonly MirrorSheet[];
}

export interface NamedContent {
  name: string;
  contents: string;
}

/**
 * What the mirror could not use in the book's Markdown folders, put there by a sync tool,
 * a script or another person: set aside into the trash (a folder, a link, a FIFO or a file
 * far too large where a mirror file or folder belongs) or left alone (a name that cannot be
 * addressed without meaning another file). Told once per mirror write.
 */
export interface MirrorProblems {
  setAside: string[];
  leftAlone: string[];
}

/** Runs a step on a path; when what is at the path is in the way, it goes to the trash and the step runs again. */
async function clearingTheWay<T>(backend: StorageBackend, book: string, path: string, problems: MirrorProblems | undefined, step: () => Promise<T>): Promise<T> {
  try {
    return await step();
  } catch (failure) {
    if (!isInTheWay(failure)) throw failure;
    await moveToTrash(backend, book, path);
    problems?.setAside.push(path);
    return step();
  }
}

/** Makes a mirror folder; a file or link in its place is set aside first. */
async function mirrorFolder(backend: StorageBackend, book: string, folder: string, problems?: MirrorProblems): Promise<void> {
  await clearingTheWay(backend, book, folder, problems, () => backend.mkdir(folder));
}

/**
 * Writes one mirror file. A file that already holds the text is left alone (most of a
 * book does not change between saves); a file that differs from what the mirror last
 * wrote there was edited outside the program since, and that edit goes to the trash
 * before it is overwritten instead of being lost. `current` is the file's text when it
 * has been read already, or null when it is known not to exist.
 */
async function writeMirrorFile(
  backend: StorageBackend,
  book: string,
  path: string,
  content: string,
  recorded: MdSyncIndex | null,
  current?: Promise<string | null>,
  written?: MirrorMemo,
  problems?: MirrorProblems,
): Promise<void> {
  written?.delete(path);
  if (recorded) {
    let text: string | null;
    try {
      text = current !== undefined ? await current : (await backend.exists(path)) ? await backend.read(path, OUTSIDE_TEXT) : null;
    } catch (failure) {
      if (!isInTheWay(failure)) throw failure;
      await moveToTrash(backend, book, path);
      problems?.setAside.push(path);
      text = null;
    }
    if (text !== null) {
      if (text === content) {
        written?.set(path, content);
        return;
      }
      // a file emptied outside is moved away too: the text it held is nowhere else when its sheet is gone
      if (content === '' || (await contentHash(text)) !== recorded.paths[path]?.sha256) await moveToTrash(backend, book, path);
    }
  }
  await clearingTheWay(backend, book, path, problems, () => backend.write(path, content));
  written?.set(path, content);
}

/**
 * What the mirror wrote (or found in place) in this run, per path. A file whose content
 * has not changed since, and that is still there, is neither read nor written again:
 * most of a large book does not change between two saves. An outside edit made to such
 * a file meanwhile stays in it and is read back when the book is next opened.
 */
export type MirrorMemo = Map<string, string>;

/** Whether the file still holds what this run wrote there, as far as the memo and the listing tell. */
function unchangedSinceWritten(written: MirrorMemo | undefined, path: string, content: string, listed: ReadonlySet<string> | null): boolean {
  if (!written || written.get(path) !== content) return false;
  return listed === null || listed.has(nameInPath(path));
}

/**
 * Writes files of one folder in order, their present texts read ahead. Only files that
 * the listing shows and that occur once are read ahead: a name written twice must be
 * read after its first write, and one the listing spells differently is asked about.
 */
async function writeMirrorFiles(
  backend: StorageBackend,
  book: string,
  folder: string,
  files: readonly NamedContent[],
  listed: ReadonlySet<string>,
  recorded: MdSyncIndex | null,
  onWritten?: (path: string, content: string, unchanged: boolean) => void,
  written?: MirrorMemo,
  problems?: MirrorProblems,
): Promise<void> {
  const occurrences = new Map<string, number>();
  for (const file of files) occurrences.set(file.name, (occurrences.get(file.name) ?? 0) + 1);
  const unchanged = files.map((file) => occurrences.get(file.name) === 1 && unchangedSinceWritten(written, `${folder}/${file.name}`, file.contents, listed));
  const aheadPaths = files.map((file, i) => (recorded && !unchanged[i] && listed.has(file.name) && occurrences.get(file.name) === 1 ? `${folder}/${file.name}` : null));
  const ahead = readAhead(backend, aheadPaths, undefined, OUTSIDE_TEXT);
  for (const [i, file] of files.entries()) {
    const path = `${folder}/${file.name}`;
    if (!unchanged[i]) await writeMirrorFile(backend, book, path, file.contents, recorded, aheadPaths[i] !== null ? ahead(i) : undefined, written, problems);
    onWritten?.(path, file.contents, unchanged[i]!);
  }
}

export async function syncMirrorFolder(
  backend: StorageBackend,
  book: string,
  folder: string,
  files: readonly NamedContent[],
  onWritten?: (path: string, content: string, unchanged: boolean) => void,
  recorded: MdSyncIndex | null = null,
  written?: MirrorMemo,
  problems?: MirrorProblems,
): Promise<void> {
  await mirrorFolder(backend, book, folder, problems);
  const listed = new Set<string>();
  if (await backend.exists(folder)) {
    const keep = new Set(files.map((file) => file.name));
    for (const entry of await backend.list(folder)) {
      listed.add(entry.name);
      if (entry.is_dir || !entry.name.endsWith('.md') || keep.has(entry.name) || entry.name === FULL_MANUSCRIPT_NAME) continue;
      // "sub\keep.md" would be taken for the file keep.md in the folder sub
      if (!isAddressableName(entry.name)) {
        problems?.leftAlone.push(`${folder}/${entry.name}`);
        continue;
      }
      await moveToTrash(backend, book, `${folder}/${entry.name}`);
      written?.delete(`${folder}/${entry.name}`);
    }
  }
  await writeMirrorFiles(backend, book, folder, files, listed, recorded, onWritten, written, problems);
}

/** Whether a listed name means that entry and no other when a path is built from it. */
function isAddressableName(name: string): boolean {
  return !name.includes('\\') && !name.includes('\uFFFD') && name !== '.' && name !== '..';
}

/**
 * `recorded` is the book's sync index when the caller has read it already; `memo` what
 * the mirror wrote earlier in this run (kept by the caller per book, updated here).
 */
export async function writeMarkdownMirror(
  backend: StorageBackend,
  book: string,
  records: MirrorRecords,
  recorded?: MdSyncIndex,
  memo?: MirrorMemo,
  problems?: MirrorProblems,
): Promise<MirrorFile[]> {
  const written: MirrorFile[] = [];
  recorded ??= await readMdSync(backend, book);
  const sheets = new Map(records.sheets.map((sheet) => [sheet.id, sheet]));
  const put = async (rel: string, content: string) => {
    await writeMirrorFile(backend, book, rel, content, recorded, undefined, memo, problems);
    written.push({ rel, content });
  };
  const add = (rel: string, content: string, unchanged: boolean) => written.push(unchanged ? { rel, content, unchanged } : { rel, content });

  for (const folder of [BookPaths.journal, BookPaths.notes, BookPaths.unsorted, BookPaths.importOriginals]) {
    await mirrorFolder(backend, book, bookRel(book, folder), problems);
  }
  await backend.mkdir(dataPath(book, RecordFiles.sheets));

  await put(bookRel(book, BookPaths.readme), readmeContent(records.book));
  await put(bookRel(book, BookPaths.title), titlePageContent(records.book));

  const unsorted = records.order.unsorted.map((id, i) => {
    const sheet = sheets.get(id);
    return { name: `${twoDigits(i + 1)} ${id.slice(0, 8)}.md`, contents: sheet ? sheetFileContent(sheet) : '', sheetId: sheet ? id : undefined };
  });
  const unchangedUnsorted = new Set<string>();
  await syncMirrorFolder(backend, book, bookRel(book, BookPaths.unsorted), unsorted, (rel, _content, unchanged) => unchanged && unchangedUnsorted.add(rel), recorded, memo, problems);
  for (const file of unsorted) {
    const rel = bookRel(book, BookPaths.unsorted, file.name);
    const mirrored: MirrorFile = file.sheetId !== undefined ? { rel, content: file.contents, sheetId: file.sheetId } : { rel, content: file.contents };
    if (unchangedUnsorted.has(rel)) mirrored.unchanged = true;
    written.push(mirrored);
  }

  const groups = new Map<string, NamedContent[]>();
  const addChapter = (folder: string, chapter: StructureNode) => {
    const files = groups.get(folder) ?? [];
    files.push({ name: chapterFileName(chapter), contents: chapterFileContent(chapter, records.order.byScene[chapter.id] ?? [], sheets) });
    groups.set(folder, files);
  };
  for (const part of partsOf(records.structure)) {
    const folder = bookRel(book, BookPaths.manuscript, partFolderName(part));
    await mirrorFolder(backend, book, folder, problems);
    groups.set(folder, groups.get(folder) ?? []);
    for (const chapter of chaptersOf(records.structure, part.id)) addChapter(folder, chapter);
  }
  for (const chapter of looseChapters(records.structure)) addChapter(bookRel(book, BookPaths.manuscript), chapter);
  for (const [folder, files] of groups) {
    if (files.length === 0) continue;
    await syncMirrorFolder(backend, book, folder, files, add, recorded, memo, problems);
  }

  await put(bookRel(book, BookPaths.fullManuscript), wholeManuscriptContent(records.book, records.structure, records.order, sheets));

  const days = new Map<string, Journal['entries']>();
  for (const entry of records.journal.entries) {
    const name = localDayName(entry.createdAt);
    days.set(name, [...(days.get(name) ?? []), entry]);
  }
  const dayFiles = [...days].map(([name, entries]) => ({ name, contents: journalDayContent(entries) }));
  const journalFolder = bookRel(book, BookPaths.journal);
  const journalListed = dayFiles.length > 0 ? await namesIn(backend, journalFolder) : new Set<string>();
  await writeMirrorFiles(backend, book, journalFolder, dayFiles, journalListed, recorded, add, memo, problems);

  const notes = records.desk.items
    .filter((item) => item.kind === 'sticker' && item.text.trim() !== '')
    .map((item) => ({ name: noteFileName(item), contents: noteFileContent(item) }));
  await syncMirrorFolder(backend, book, bookRel(book, BookPaths.notes), notes, add, recorded, memo, problems);
  return written;
}

/** `index` is the book's sync index when the caller has read it already; it is updated in place. */
export async function recordMirrorSync(backend: StorageBackend, book: string, files: readonly MirrorFile[], index?: MdSyncIndex): Promise<void> {
  index ??= await readMdSync(backend, book);
  for (const file of files) {
    // a file left as it was keeps its entry, which was made when it was written
    if (file.unchanged && index.paths[file.rel]) continue;
    const sha256 = await contentHash(file.content);
    index.paths[file.rel] =
      file.sheetId !== undefined
        ? { sha256, sheetId: file.sheetId, baseText: parseMirrorFile(file.content).body }
        : { sha256, baseText: file.content };
  }
  await writeMdSync(backend, book, index);
}
