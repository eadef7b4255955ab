import {
  chaptersOf,
  cutWhole,
  withoutInvisibles,
  looseChapters,
  partsOf,
  type BookRecord,
  type DeskItem,
  type JournalEntry,
  type SheetOrder,
  type SheetRecord,
  type StructureNode,
} from '../model';
import { PageGrid, sheetText, type PageGridJSON } from '../core';
import { DATA_FOLDER } from './layout';

// The Markdown side of a book, byte for byte. Every line ends with a line feed.

export const FRONT_MATTER_ID_KEY = 'clattern_id';
const UNSAFE_NAME_CHARS = /[<>:"/\\|?*]/g;

export function isoTime(ms: number): string {
  return new Date(ms).toISOString();
}

export function twoDigits(n: number): string {
  return String(n).padStart(2, '0');
}

export function mirrorSafeName(text: string): string {
  const cut = cutWhole(withoutInvisibles(text).replace(UNSAFE_NAME_CHARS, '_'), 60).trim();
  return cut === '' ? 'untitled' : cut;
}

export function yamlScalar(text: string): string {
  const needsQuotes = text === '' || text !== text.trim() || /[:#"\n]/.test(text);
  return needsQuotes ? JSON.stringify(text) : text;
}

export function sheetMarker(id: string): string {
  return `<!-- clattern:sheet id="${id}" -->`;
}

export function textOfSheet(record: SheetRecord | undefined | null): string {
  if (!record) return '';
  return sheetText(PageGrid.fromJSON(record.sheet as unknown as PageGridJSON));
}

/**
 * What the mirror and search read of a stored sheet: its facts and its text, without
 * the grid, which is most of the record and costs most of the time to read.
 */
export interface SheetFacts {
  id: string;
  createdAt: number;
  completedAt: number | null;
  sceneId: string | null;
  stackId: string | null;
  text: string;
  /** The hash of the record file these facts were taken from, when known: what tells a summary entry from a stale one. */
  sha256?: string;
}

export function sheetFacts(record: SheetRecord, text: string = textOfSheet(record)): SheetFacts {
  return {
    id: record.id,
    createdAt: record.createdAt,
    completedAt: record.completedAt,
    sceneId: record.sceneId,
    stackId: record.stackId ?? null,
    text,
  };
}

/** A sheet as the mirror files take it: the whole record, or its facts. */
export type MirrorSheet = SheetRecord | SheetFacts;

export function mirrorSheetText(sheet: MirrorSheet | undefined): string {
  if (!sheet) return '';
  return 'sheet' in sheet ? textOfSheet(sheet) : sheet.text;
}

function firstNonEmpty(...candidates: (string | undefined)[]): string {
  for (const candidate of candidates) if (candidate) return candidate;
  return '';
}

export function sheetFileContent(sheet: MirrorSheet): string {
  return [
    '---',
    `${FRONT_MATTER_ID_KEY}: ${sheet.id}`,
    'type: sheet',
    `created: ${isoTime(sheet.createdAt)}`,
    `updated: ${isoTime(sheet.completedAt ?? sheet.createdAt)}`,
    `scene: ${sheet.sceneId ?? 'unsorted'}`,
    `stack: ${sheet.stackId ?? 'none'}`,
    '---',
    '',
    sheetMarker(sheet.id),
    '',
    mirrorSheetText(sheet),
  ].join('\n') + '\n';
}

export function titlePageContent(book: BookRecord): string {
  const lines = [
    '---',
    `${FRONT_MATTER_ID_KEY}: ${book.id}`,
    'type: title',
    '---',
    '',
    `# ${firstNonEmpty(book.workingTitle, book.title) || 'Untitled'}`,
    '',
    book.spark.text,
    '',
  ];
  if (book.promise !== '') lines.push('## Promise', '', book.promise);
  lines.push('');
  return lines.join('\n') + '\n';
}

export function readmeContent(book: BookRecord): string {
  return [
    `# ${firstNonEmpty(book.title, book.workingTitle) || 'Manuscript'}`,
    '',
    'This folder is a folioloom book.',
    '',
    '- Read the Markdown in Explorer or Obsidian.',
    `- The exact typewriter grid lives in \`${DATA_FOLDER}/\` — do not delete it.`,
    '- «Рукопись целиком.md» is assembled by the app; edit chapters, not that file.',
    `- External .md edits are picked up when you open the book (see \`${DATA_FOLDER}/conflicts/\` on conflict).`,
  ].join('\n') + '\n';
}

export function chapterFileName(chapter: StructureNode): string {
  return `${mirrorSafeName(chapter.title)} -- ${chapter.id.slice(0, 8)}.md`;
}

export function partFolderName(part: StructureNode): string {
  return mirrorSafeName(`${twoDigits(part.order)} ${part.title}`);
}

export function chapterFileContent(chapter: StructureNode, sheetIds: readonly string[], sheets: ReadonlyMap<string, MirrorSheet>): string {
  const head = ['---', `${FRONT_MATTER_ID_KEY}: ${chapter.id}`, 'type: scene', `title: ${yamlScalar(chapter.title)}`, '---', '', `# ${chapter.title}`, ''].join('\n') + '\n';
  const blocks = sheetIds.map((id) => `${sheetMarker(id)}\n\n${mirrorSheetText(sheets.get(id))}`);
  return blocks.length === 0 ? head : head + blocks.join('\n\n') + '\n';
}

export function wholeManuscriptContent(
  book: BookRecord,
  structure: readonly StructureNode[],
  order: SheetOrder,
  sheets: ReadonlyMap<string, MirrorSheet>,
): string {
  const pieces = [`# ${firstNonEmpty(book.title, book.workingTitle) || 'Manuscript'}\n`, '<!-- Derived file. Not imported back. -->\n'];
  const chapterTexts = (chapter: StructureNode) => {
    for (const id of order.byScene[chapter.id] ?? []) pieces.push(mirrorSheetText(sheets.get(id)), '');
  };
  for (const part of partsOf(structure)) {
    pieces.push(`## ${part.title}\n`);
    for (const chapter of chaptersOf(structure, part.id)) {
      pieces.push(`### ${chapter.title}\n`);
      chapterTexts(chapter);
    }
  }
  for (const chapter of looseChapters(structure)) {
    pieces.push(`## ${chapter.title}\n`);
    chapterTexts(chapter);
  }
  return pieces.join('\n').trim() + '\n';
}

/** 01.05.2024, 12:30:45 in local time, the Russian day.month.year form. */
export function russianDateTime(ms: number): string {
  const d = new Date(ms);
  const date = `${twoDigits(d.getDate())}.${twoDigits(d.getMonth() + 1)}.${d.getFullYear()}`;
  return `${date}, ${twoDigits(d.getHours())}:${twoDigits(d.getMinutes())}:${twoDigits(d.getSeconds())}`;
}

export function localDayName(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}-${twoDigits(d.getMonth() + 1)}-${twoDigits(d.getDate())}.md`;
}

export function journalDayContent(entries: readonly JournalEntry[]): string {
  return entries.map((entry) => `${russianDateTime(entry.createdAt)}\n${entry.text}`).join('\n---\n') + '\n';
}

export function noteFileName(item: DeskItem): string {
  return `${item.id.slice(0, 8)}.md`;
}

export function noteFileContent(item: DeskItem): string {
  return ['---', `${FRONT_MATTER_ID_KEY}: ${item.id}`, 'type: note', '---', '', item.text].join('\n') + '\n';
}

export function conflictFileContent(appText: string, fileBody: string): string {
  return ['<!-- conflict: ours vs external -->', '', '## In the app', '', appText, '', '---', '', '## In the file', '', fileBody].join('\n') + '\n';
}

export function gitExportReadme(book: string): string {
  return ['# Git / Obsidian', '', 'Copy *.md from this folder into a repository, or enable Obsidian Git on the book root.', '', `Book root: \`${book}\``].join('\n') + '\n';
}
