// Standard manuscript format, as agents and editors ask for a novel: 12 pt Courier on US
// Letter or A4 with one-inch margins, double-spaced and ragged right, half-inch indents
// and no blank lines between paragraphs; a title page with the author's name and
// contact lines at the top left, the word count at the top right and the title and
// byline halfway down; a running header "Surname / TITLE / page" from page 2; each
// chapter on a new page a third of the way down; "#" for a scene break; "THE END".
// These rules are shared by the manuscript PDF and DOCX; the PDF's lines are laid out here.
import { isSceneBreak, type ExportDocument, type ManuscriptPaper } from './document';
import { centredX, PageCursor, remembering, wrapWords, type PageFrame, type PdfLine } from './pdf-flow';

const INCH = 72;

export const ManuscriptPages: Readonly<Record<ManuscriptPaper, { width: number; height: number }>> = {
  letter: { width: 8.5 * INCH, height: 11 * INCH },
  a4: { width: (210 * INCH) / 25.4, height: (297 * INCH) / 25.4 },
};

export const Manuscript = {
  font: 'Courier Prime',
  /** Courier Prime has no Cyrillic: PT Mono has it, at the same pitch. */
  cyrillicFont: 'PT Mono',
  size: 12,
  /** Double spacing. */
  leading: 24,
  /** The title page's name and contact lines are single-spaced. */
  contactLeading: 14,
  margin: INCH,
  indent: INCH / 2,
  /** Every character of a fixed-pitch face at 12 pt: six-tenths of the size. */
  charWidth: 7.2,
  /** The running header's baseline, half an inch below the top edge. */
  headerFromTop: INCH / 2 + 9,
  sceneBreak: '#',
  theEnd: 'THE END',
} as const;

const CYRILLIC_LETTER = /[\u0400-\u052f]/;
const LATIN_LETTER = /[A-Za-z\u00c0-\u024f]/;

/**
 * A text cut where its letters change script, for a word processor to set the Cyrillic
 * in the face that has it; spaces, digits and marks stay with the letters before them,
 * so a Russian sentence is one piece.
 */
export function scriptPieces(text: string): Array<{ text: string; cyrillic: boolean }> {
  const pieces: Array<{ text: string; cyrillic: boolean }> = [];
  for (const char of text) {
    const last = pieces.at(-1);
    const cyrillic = CYRILLIC_LETTER.test(char) ? true : LATIN_LETTER.test(char) ? false : (last?.cyrillic ?? false);
    if (last && last.cyrillic === cyrillic) last.text += char;
    else pieces.push({ text: char, cyrillic });
  }
  return pieces;
}

const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;

/** Whether a character code is a plain Latin or Cyrillic letter or a digit: most words start with one. */
function plainWordStart(code: number): boolean {
  return (code >= 0x61 && code <= 0x7a) || (code >= 0x41 && code <= 0x5a) || (code >= 0x30 && code <= 0x39) || (code >= 0x400 && code <= 0x4ff);
}

/** Words as writers count them: every run of characters between spaces that holds a letter or a digit. */
export function countWords(text: string): number {
  let count = 0;
  for (const token of text.split(/\s+/)) if (token !== '' && (plainWordStart(token.charCodeAt(0)) || LETTER_OR_DIGIT.test(token))) count++;
  return count;
}

/** The words of the text the manuscript carries: chapter and part headings and every paragraph. */
export function manuscriptWords(document: ExportDocument): number {
  let count = 0;
  for (const block of document.blocks) {
    if (block.type === 'heading' || block.type === 'paragraph') count += countWords(block.text);
  }
  return count;
}

/** "about 73,400 words": rounded to the nearest hundred, and never below a hundred. */
export function wordCountLine(words: number): string {
  const rounded = Math.max(100, Math.round(words / 100) * 100);
  return `about ${rounded.toLocaleString('en-US')} words`;
}

/** The author's surname for the running header: the last word of the name. */
export function surnameOf(author: string): string {
  const names = author.trim().split(/\s+/);
  return names.at(-1) ?? '';
}

/** "Surname / TITLE / 2", or "TITLE / 2" when the book names no author. */
export function runningHeader(document: ExportDocument, page: number): string {
  const surname = surnameOf(document.author);
  return [surname, document.title.toUpperCase(), String(page)].filter((part) => part !== '').join(' / ');
}

export function contactLines(document: ExportDocument): string[] {
  return [document.author, ...document.contact.split('\n')].map((line) => line.trim()).filter((line) => line !== '');
}

export interface ManuscriptLayout {
  lines: PdfLine[];
  pageCount: number;
  width: number;
  height: number;
}

function frameOf(paper: ManuscriptPaper): PageFrame {
  const { width, height } = ManuscriptPages[paper];
  return {
    width,
    height,
    left: Manuscript.margin,
    right: width - Manuscript.margin,
    top: height - Manuscript.margin - Manuscript.size,
    bottom: Manuscript.margin,
  };
}

const MARK_OR_PAIR = /[\p{M}\ud800-\udfff]/u;
const MARK = /\p{M}/u;

/** A fixed-pitch line's width: a cell for every character, none for a combining accent, which sits on the one before. */
export function monospaceCells(text: string): number {
  if (!MARK_OR_PAIR.test(text)) return text.length;
  let cells = 0;
  for (const char of text) if (!MARK.test(char)) cells++;
  return cells;
}

const monospace = (text: string): number => monospaceCells(text) * Manuscript.charWidth;

export function layoutManuscript(document: ExportDocument, paper: ManuscriptPaper): ManuscriptLayout {
  const frame = frameOf(paper);
  const textWidth = frame.right - frame.left;
  const cursor = new PageCursor(frame);
  const measure = remembering((text: string) => monospace(text));
  const centred = (text: string) => {
    for (const line of wrapWords(text, Manuscript.size, measure, textWidth)) cursor.place(line.text, Manuscript.size, centredX(frame, line.width), Manuscript.leading);
  };

  // the title page: who, how long, what
  const count = wordCountLine(manuscriptWords(document));
  cursor.lines.push({ text: count, size: Manuscript.size, x: frame.right - monospace(count), y: frame.top, page: 1 });
  for (const line of contactLines(document)) cursor.place(line, Manuscript.size, frame.left, Manuscript.contactLeading);
  cursor.dropTo(frame.height / 2);
  centred(document.title);
  if (document.author.trim() !== '') {
    cursor.skip(Manuscript.leading);
    centred(`by ${document.author.trim()}`);
  }

  const thirdDown = () => {
    cursor.newPage();
    cursor.dropTo(frame.height / 3);
  };
  let started = false;
  for (const block of document.blocks) {
    if (block.type === 'heading') {
      thirdDown();
      centred(block.text);
      if (block.role === 'chapter') cursor.skip(Manuscript.leading);
      started = block.role === 'chapter';
    } else if (block.type === 'paragraph') {
      if (!started) {
        cursor.newPage();
        started = true;
      }
      if (isSceneBreak(block.text)) {
        cursor.place(Manuscript.sceneBreak, Manuscript.size, centredX(frame, monospace(Manuscript.sceneBreak)), Manuscript.leading);
        continue;
      }
      wrapWords(block.text, Manuscript.size, measure, textWidth, textWidth - Manuscript.indent).forEach((line, i) =>
        cursor.place(line.text, Manuscript.size, frame.left + (i === 0 ? Manuscript.indent : 0), Manuscript.leading),
      );
    }
  }
  cursor.place(Manuscript.theEnd, Manuscript.size, centredX(frame, monospace(Manuscript.theEnd)), Manuscript.leading);

  const pageCount = cursor.lines.reduce((most, line) => Math.max(most, line.page), 1);
  for (let page = 2; page <= pageCount; page++) {
    const header = runningHeader(document, page);
    cursor.lines.push({ text: header, size: Manuscript.size, x: frame.right - monospace(header), y: frame.height - Manuscript.headerFromTop, page });
  }
  return { lines: cursor.lines, pageCount, width: frame.width, height: frame.height };
}
