// Builds the export document from what the writer chose: the whole book, typed sheets
// or one note. Every writer reads only this record, so the rules for titles, paragraphs,
// language and file names live here once.
import { bookDisplayTitle, type OpenBook } from '../model';
import { ExportMessages, UNTITLED, type ExportBlock, type ExportDocument } from './document';
import { sanitizeFileStem } from './file-stem';
import { detectLanguage } from './language';
import { outlineChapters, outlineEntries } from './outline';
import { BOOK_PRINT_WIDTH, DEFAULT_PRINT_WIDTH, joinLinesToParagraphs, sheetStream } from './paragraphs';

export const LANGUAGE_SAMPLE_LENGTH = 4000;

export type ExportRequest =
  | { kind: 'bound'; loaded: OpenBook; sheetTexts: ReadonlyMap<string, string> }
  | { kind: 'sheet'; bookTitle: string; texts: readonly string[]; index: number; lastIndex?: number; printWidth?: number }
  | { kind: 'note'; bookTitle: string; text: string; noteIndex: number };

export type AssemblyResult = ExportDocument | { empty: string };

export function isEmptyResult(result: AssemblyResult): result is { empty: string } {
  return 'empty' in result;
}

export function buildExportDocument(request: ExportRequest): AssemblyResult {
  switch (request.kind) {
    case 'bound':
      return bookDocument(request.loaded, request.sheetTexts);
    case 'sheet':
      return sheetDocument(request);
    case 'note':
      return noteDocument(request);
  }
}

function bookDocument(loaded: OpenBook, sheetTexts: ReadonlyMap<string, string>): AssemblyResult {
  const title = bookDisplayTitle(loaded.book);
  const chapters = outlineChapters(loaded);
  const textOf = (id: string) => sheetTexts.get(id) ?? '';
  if (!chapters.some(({ sheetIds }) => sheetIds.some((id) => textOf(id).trim() !== ''))) {
    return { empty: ExportMessages.emptyBook };
  }
  const blocks: ExportBlock[] = [
    { type: 'title', text: title },
    { type: 'toc', entries: outlineEntries(loaded.structure) },
  ];
  let lastPartId: string | null = null;
  for (const { part, chapter, sheetIds } of chapters) {
    if (part && part.id !== lastPartId) {
      blocks.push({ type: 'heading', level: 1, text: part.title });
      lastPartId = part.id;
    }
    blocks.push({ type: 'heading', level: 2, text: chapter.title });
    const stream = sheetStream(sheetIds.map(textOf));
    for (const text of joinLinesToParagraphs(stream, BOOK_PRINT_WIDTH)) blocks.push({ type: 'paragraph', text });
  }
  const sample = blocks
    .flatMap((block) => (block.type === 'toc' ? [] : [block.text]))
    .join('\n')
    .slice(0, LANGUAGE_SAMPLE_LENGTH);
  return { title, language: detectLanguage(sample), blocks, filenameStem: sanitizeFileStem(title), scope: 'book' };
}

function titleOr(text: string): string {
  return text.trim() || UNTITLED;
}

function sheetDocument(request: Extract<ExportRequest, { kind: 'sheet' }>): AssemblyResult {
  const title = titleOr(request.bookTitle);
  if (request.texts.every((text) => text.trim() === '')) return { empty: ExportMessages.emptySheet };
  const width = request.printWidth ?? DEFAULT_PRINT_WIDTH;
  const blocks: ExportBlock[] = [];
  if (request.texts.length === 1) blocks.push({ type: 'txt_raw', text: request.texts[0]! });
  for (const text of joinLinesToParagraphs(sheetStream(request.texts), width)) blocks.push({ type: 'paragraph', text });
  const { index: first, lastIndex: last } = request;
  const stem = last !== undefined && last !== first ? `${title}-листы-${first}-${last}` : `${title}-лист-${first}`;
  const sample = request.texts
    .map((text) => text.trim())
    .filter((text) => text !== '')
    .join('\n');
  return {
    title,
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
    language: detectLanguage(text),
    blocks,
    filenameStem: sanitizeFileStem(`${title}-note-${request.noteIndex}`),
    scope: 'note',
    epubSingleChapterTitle: `${title} — note-${request.noteIndex}`,
  };
}
