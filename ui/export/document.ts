// The record every export writer reads: what the writer chose to export, already cut
// into typed blocks in reading order, with its title, language and file-name stem.

export type ExportFormat = 'pdf' | 'docx' | 'epub' | 'txt' | 'md';
export type ExportScope = 'book' | 'sheet' | 'note';
export type ExportLanguage = 'ru' | 'en';
export type TocLevel = 'part' | 'chapter';

export interface TocEntry {
  text: string;
  level: TocLevel;
  /** 1 for a chapter inside a part; 0 for a part and for a chapter outside every part. */
  depth: 0 | 1;
}

/** What a heading opens: a part, or a chapter (inside a part or outside every part). */
export type HeadingRole = 'part' | 'chapter';

export type ExportBlock =
  | { type: 'title'; text: string }
  | { type: 'toc'; entries: TocEntry[] }
  /**
   * Level 1 opens a part or a chapter outside every part, level 2 a chapter inside a part.
   * A chapter's heading carries the language of the chapter's own text.
   */
  | { type: 'heading'; level: 1 | 2; text: string; role: HeadingRole; language?: ExportLanguage }
  | { type: 'paragraph'; text: string }
  /** The sheet exactly as typed; only the plain-text writer reads it. */
  | { type: 'txt_raw'; text: string };

export interface ExportDocument {
  title: string;
  /** The book's author as the title page gives it; empty when none is given. */
  author: string;
  /** The author's contact lines for a manuscript's title page; empty when none are given. */
  contact: string;
  language: ExportLanguage;
  blocks: ExportBlock[];
  filenameStem: string;
  scope: ExportScope;
  /** Sheets and notes only: the title of the one chapter an EPUB of them holds. */
  epubSingleChapterTitle?: string;
}

export interface ExportFormatInfo {
  extension: string;
  mimeType: string;
  filterName: string;
}

export const EXPORT_FORMATS: Readonly<Record<ExportFormat, ExportFormatInfo>> = {
  pdf: { extension: 'pdf', mimeType: 'application/pdf', filterName: 'PDF' },
  docx: {
    extension: 'docx',
    mimeType: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
    filterName: 'Word',
  },
  epub: { extension: 'epub', mimeType: 'application/epub+zip', filterName: 'EPUB' },
  txt: { extension: 'txt', mimeType: 'text/plain;charset=utf-8', filterName: 'Text' },
  md: { extension: 'md', mimeType: 'text/markdown;charset=utf-8', filterName: 'Markdown' },
};

export function isExportFormat(value: unknown): value is ExportFormat {
  return typeof value === 'string' && Object.prototype.hasOwnProperty.call(EXPORT_FORMATS, value);
}

export function exportFileName(document: Pick<ExportDocument, 'filenameStem'>, format: ExportFormat): string {
  return `${document.filenameStem}.${EXPORT_FORMATS[format].extension}`;
}

export const UNTITLED = 'Untitled';

/** The paper a standard manuscript is set on. */
export type ManuscriptPaper = 'letter' | 'a4';
export const MANUSCRIPT_PAPERS: readonly ManuscriptPaper[] = ['letter', 'a4'];

/** A lone typed mark that stands for a break between scenes. */
const SCENE_BREAK = /^(?:#|\*|(?:\* ?){2}\*|(?:# ?){2}#|⁂|~)$/u;

/** How the typeset formats show a break between scenes. */
export const SCENE_BREAK_MARK = '* * *';

export function isSceneBreak(text: string): boolean {
  return SCENE_BREAK.test(text.trim());
}

/** The messages an export shows the writer, each exactly as the menus print it. */
export const ExportMessages = {
  emptyBook: 'Nothing to save — add chapters and sheets in Structure, or assign sheets from Unsorted.',
  emptySheet: 'This sheet is empty — type something first.',
  emptyNote: 'This note is empty.',
  noteNotFound: 'Note not found.',
  exportFailed: 'Export failed.',
  emptyFile: 'Export produced an empty file.',
  busy: 'Export already in progress.',
  cancelled: 'Save cancelled.',
  saveFailed: 'Could not save file.',
  openBookFirst: 'Open a book first.',
  insertPaper: 'Insert paper before saving.',
  noBookForWhole: 'Nothing to save as a whole book here — use Current sheet, or open a book and save from Bound.',
  pdfFont: 'Could not load Tinos font for PDF export.',
  manuscriptFont: 'Could not load Courier Prime font for the manuscript.',
  manuscriptWholeBook: 'The manuscript format is for the whole book \u2014 choose Whole book.',
  epubNoChapter: 'EPUB requires at least one chapter.',
} as const;
