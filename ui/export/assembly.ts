// Builds the export document from what the writer chose: the whole book, typed sheets
// or one note. Every writer reads only this record, so the rules for titles, paragraphs,
// language and file names live here once.
import { bookDisplayTitle, type BookRecord, type OpenBook } from '../model';
import { ExportMessages, UNTITLED, type ExportBlock, type ExportDocument } from './document';
import { sanitizeFileStem } from './file-stem';
import { countLetters, detectLanguage, languageOf, type LetterCount } from './language';
import { bookDivisions, outlineEntries } from './outline';
import { DEFAULT_PRINT_WIDTH, paragraphsOfSheets, type LineEndWords } from './paragraphs';

/** Who the export is by, as the book's title page gives it. */
export interface ExportAuthor {
  author: string;
  contact: string;
}

export type ExportRequest = (
  | { kind: 'bound'; loaded: OpenBook; sheetTexts: ReadonlyMap<string, string> }
  | { kind: 'sheet'; bookTitle: string; texts: readonly string[]; index: number; lastIndex?: number; printWidth?: number }
  | { kind: 'note'; bookTitle: string; text: string; noteIndex: number }
) & {
  /** How words at line ends are judged; without it a hyphen stays as typed. */
  lineEnds?: LineEndWords;
  /** Sheets and notes: the book's author, for the file's own metadata. */
  by?: ExportAuthor;
};

export function authorOf(book: BookRecord): ExportAuthor {
  return { author: (book.author ?? '').trim(), contact: (book.contact ?? '').trim() };
}

const NOBODY: ExportAuthor = { author: '', contact: '' };

export type AssemblyResult = ExportDocument | { empty: string };

export function isEmptyResult(result: AssemblyResult): result is { empty: string } {
  return 'empty' in result;
}

export function buildExportDocument(request: ExportRequest): AssemblyResult {
  switch (request.kind) {
    case 'bound':
      return bookDocument(request);
    case 'sheet':
      return sheetDocument(request);
    case 'note':
      return noteDocument(request);
  }
}

function bookDocument(request: Extract<ExportRequest, { kind: 'bound' }>): AssemblyResult {
  const { loaded, sheetTexts } = request;
  const title = bookDisplayTitle(loaded.book);
  const textOf = (id: string) => sheetTexts.get(id) ?? '';
  const sheetsOf = (chapterId: string) => loaded.order.byScene[chapterId] ?? [];
  const divisions = bookDivisions(loaded.structure);
  const hasText = divisions.some(({ chapters }) => chapters.some((chapter) => sheetsOf(chapter.id).some((id) => textOf(id).trim() !== '')));
  if (!hasText) return { empty: ExportMessages.emptyBook };
  const blocks: ExportBlock[] = [
    { type: 'title', text: title },
    { type: 'toc', entries: outlineEntries(loaded.structure) },
  ];
  // Every part and chapter of the structure has its heading, one without text too, so
  // that each format shows the same book its contents list promises.
  const reading = request.lineEnds ? { lineEnds: request.lineEnds } : {};
  const book: LetterCount = { cyrillic: 0, latin: 0 };
  for (const { part, chapters } of divisions) {
    if (part) blocks.push({ type: 'heading', level: 1, text: part.title, role: 'part' });
    for (const chapter of chapters) {
      const paragraphs = paragraphsOfSheets(sheetsOf(chapter.id).map(textOf), reading);
      const letters: LetterCount = { cyrillic: 0, latin: 0 };
      for (const text of paragraphs) countLetters(text, letters);
      const language = languageOf(countLetters(chapter.title, { ...letters }));
      blocks.push({ type: 'heading', level: part ? 2 : 1, text: chapter.title, role: 'chapter', language });
      for (const text of paragraphs) blocks.push({ type: 'paragraph', text });
      book.cyrillic += letters.cyrillic;
      book.latin += letters.latin;
    }
  }
  // the book's language is its text's, all of it: a Russian novel may open with an English chapter
  return {
    title,
    ...authorOf(loaded.book),
    language: languageOf(book),
    blocks,
    filenameStem: sanitizeFileStem(title),
    scope: 'book',
  };
}

function titleOr(text: string): string {
  return text.trim() || UNTITLED;
}

function sheetDocument(request: Extract<ExportRequest, { kind: 'sheet' }>): AssemblyResult {
  const title = titleOr(request.bookTitle);
  if (request.texts.every((text) => text.trim() === '')) return { empty: ExportMessages.emptySheet };
  const reading = { printWidth: request.printWidth ?? DEFAULT_PRINT_WIDTH, ...(request.lineEnds ? { lineEnds: request.lineEnds } : {}) };
  const blocks: ExportBlock[] = [];
  if (request.texts.length === 1) blocks.push({ type: 'txt_raw', text: request.texts[0]! });
  for (const text of paragraphsOfSheets(request.texts, reading)) blocks.push({ type: 'paragraph', text });
  const { index: first, lastIndex: last } = request;
  const stem = last !== undefined && last !== first ? `${title}-листы-${first}-${last}` : `${title}-лист-${first}`;
  const sample = request.texts
    .map((text) => text.trim())
    .filter((text) => text !== '')
    .join('\n');
  return {
    title,
    ...(request.by ?? NOBODY),
    language: detectLanguage(sample),
    blocks,
    filenameStem: sanitizeFileStem(stem),
    scope: 'sheet',
    epubSingleChapterTitle: `${title} — лист ${first}`,
  };
}

function noteDocument(request: Extract<ExportRequest, { kind: 'note' }>): AssemblyResult {
  const title = titleOr(request.bookTitle);
  const text = request.text.trim();
  if (text === '') return { empty: ExportMessages.emptyNote };
  const blocks: ExportBlock[] = text
    .split(/\n+/)
    .map((line) => line.trim())
    .filter((line) => line !== '')
    .map((line) => ({ type: 'paragraph', text: line }));
  return {
    title,
    ...(request.by ?? NOBODY),
    language: detectLanguage(text),
    blocks,
    filenameStem: sanitizeFileStem(`${title}-note-${request.noteIndex}`),
    scope: 'note',
    epubSingleChapterTitle: `${title} — note-${request.noteIndex}`,
  };
}
