// Lays an export document out into PDF lines (text, size, baseline, page) before any
// drawing, so that the page breaks can be checked without a PDF library.
import type { ExportDocument } from './document';

const MM = 72 / 25.4;

export const PdfLayout = {
  pageWidth: 210 * MM,
  pageHeight: 297 * MM,
  margin: 25 * MM,
  textWidth: 210 * MM - 2 * 25 * MM,
  bodySize: 12,
  leading: 18,
  titleSize: 16.8,
  headingOneSize: 14.4,
  headingTwoSize: 13.2,
  firstBaseline: 297 * MM - 25 * MM,
  lowestBaseline: 25 * MM + 18,
  headingOneAdvance: 20.7,
  pageNumberSize: 10,
  pageNumberBaseline: 0.35 * 25 * MM,
  contentsHeading: 'Contents',
} as const;

export interface PdfLine {
  text: string;
  size: number;
  /** Baseline, in points from the bottom of the page. */
  y: number;
  /** Counting from 1. */
  page: number;
}

/** Width of a text at a size, in points. */
export type MeasureText = (text: string, size: number) => number;

// White space separates words, but a no-break space (U+00A0, U+2007, U+202F) binds the
// words around it: the writer typed it so that they never part at a line end.
const WORD_BREAK = /[\t\n\v\f\r \u1680\u2000-\u2006\u2008-\u200a\u2028\u2029\u205f\u3000\ufeff]+/;

export function splitWords(text: string): string[] {
  return text.split(WORD_BREAK).filter((word) => word !== '');
}

class LineCursor {
  readonly lines: PdfLine[] = [];
  #page = 1;
  #y: number = PdfLayout.firstBaseline;

  place(text: string, size: number): void {
    if (this.#y < PdfLayout.lowestBaseline) {
      this.#page++;
      this.#y = PdfLayout.firstBaseline;
    }
    this.lines.push({ text, size, y: this.#y, page: this.#page });
    this.#y -= size === PdfLayout.headingOneSize ? PdfLayout.headingOneAdvance : PdfLayout.leading;
  }

  blank(): void {
    this.place('', PdfLayout.bodySize);
  }
}

/**
 * Greedy filling by words. Widths add up word by word (the writer draws each line with
 * the advance widths of its glyphs, which do not change across a space), so each word
 * is measured once per size however long the document is.
 */
function wrap(cursor: LineCursor, text: string, size: number, measure: MeasureText, firstPrefix = ''): void {
  const widthOf = (piece: string) => measure(piece, size);
  const space = widthOf(' ');
  let line = '';
  let lineWidth = 0;
  let prefix = firstPrefix;
  for (const word of splitWords(text)) {
    let candidate: string;
    let candidateWidth: number;
    if (line === '') {
      candidate = prefix + word;
      candidateWidth = (prefix === '' ? 0 : widthOf(prefix)) + widthOf(word);
      prefix = '';
    } else {
      candidate = `${line} ${word}`;
      candidateWidth = lineWidth + space + widthOf(word);
    }
    if (line === '' || candidateWidth <= PdfLayout.textWidth) {
      line = candidate;
      lineWidth = candidateWidth;
    } else {
      cursor.place(line, size);
      line = word;
      lineWidth = widthOf(word);
    }
  }
  if (line !== '') cursor.place(line, size);
}

/** Each piece is measured once per size for the whole document. */
function remembering(measure: MeasureText): MeasureText {
  const known = new Map<number, Map<string, number>>();
  return (piece, size) => {
    let widths = known.get(size);
    if (!widths) known.set(size, (widths = new Map()));
    let width = widths.get(piece);
    if (width === undefined) {
      width = measure(piece, size);
      widths.set(piece, width);
    }
    return width;
  };
}

export function layoutPdf(document: ExportDocument, measureText: MeasureText): PdfLine[] {
  const cursor = new LineCursor();
  const measure = remembering(measureText);
  let tocWritten = false;
  for (const block of document.blocks) {
    switch (block.type) {
      case 'txt_raw':
        break;
      case 'title':
        wrap(cursor, block.text, PdfLayout.titleSize, measure);
        cursor.blank();
        break;
      case 'toc':
        if (tocWritten) break;
        tocWritten = true;
        cursor.place(PdfLayout.contentsHeading, PdfLayout.bodySize);
        for (const entry of block.entries) {
          wrap(cursor, entry.text, PdfLayout.bodySize, measure, entry.level === 'part' ? '  ' : '    ');
        }
        cursor.blank();
        break;
      case 'heading':
        wrap(cursor, block.text, block.level === 1 ? PdfLayout.headingOneSize : PdfLayout.headingTwoSize, measure);
        cursor.blank();
        break;
      case 'paragraph':
        wrap(cursor, block.text, PdfLayout.bodySize, measure);
        cursor.blank();
        break;
    }
  }
  return cursor.lines;
}
