// Typewritten lines back into the paragraphs the writer meant. A typist breaks lines by
// the bell, not by sense, so a line runs on into the next one unless something on the
// paper says the paragraph ended: a blank line (in the sheet's own line spacing, also
// at the head or the foot of a sheet), an indented first line, or a line that stops
// short although the next word would have fitted. Words come back whole: a hyphen that
// only broke a word at the line end goes, a compound keeps its hyphen, a dash keeps its
// space, and a word broken at the paper's last column is joined without one.
import { SHEET_COLS } from '../core';

/** The line width a sheet's paragraphs are read with when its margins are not known. */
export const DEFAULT_PRINT_WIDTH = 65;
/** Columns before the right edge within which a typist may return early without ending the paragraph. */
export const EARLY_RETURN_COLUMNS = 11;
/** The narrowest right edge read from the lines: a chapter of short lines (dialogue, verse) is not a narrow page. */
const MIN_TEXT_WIDTH = 40;
/** Fewer lines than this say too little about where the margin is: the machine's own margins stand. */
const LINES_TO_READ_EDGE = 8;
/** Full lines followed by the same gap that it takes to call a sheet double-spaced. */
const GAPS_TO_READ_SPACING = 3;

/** How the words at line ends are judged; the export's word lists and the book's own usage answer. */
export interface LineEndWords {
  /** "sur-" at a line end and "prisingly" below: true when the hyphen only broke the word. */
  hyphenBreaksWord(before: string, after: string): boolean;
  /** A line that reaches the paper's last column and the line below: true when they are one word broken there. */
  edgeBreaksWord(before: string, after: string): boolean;
}

/** Without word lists a hyphen stays, and a word broken at the paper's edge is joined (only long words reach it). */
export const PLAIN_LINE_ENDS: LineEndWords = {
  hyphenBreaksWord: () => false,
  edgeBreaksWord: () => true,
};

export interface ParagraphReading {
  /** The width between the margins the lines were typed in, when known (a sheet from the machine). */
  printWidth?: number;
  lineEnds?: LineEndWords;
}

interface TypedLine {
  text: string;
  /** The line's place among the sheet's text lines. */
  at: number;
  indent: number;
  /** The column after the last character. */
  end: number;
  sheet: number;
}

interface SheetLines {
  lines: TypedLine[];
  /** Empty text lines between two typed lines of one paragraph: 0 single-spaced, 1 double-spaced. */
  gap: number;
  leftEdge: number;
}

const mostCommon = (values: readonly number[], prefer: 'low' | 'high'): number | null => {
  const counts = new Map<number, number>();
  for (const value of values) counts.set(value, (counts.get(value) ?? 0) + 1);
  let best: number | null = null;
  let bestCount = 0;
  for (const [value, count] of counts) {
    const better = count > bestCount || (count === bestCount && best !== null && (prefer === 'low' ? value < best : value > best));
    if (better) [best, bestCount] = [value, count];
  }
  return best;
};

function typedLinesOf(text: string, sheet: number): TypedLine[] {
  const lines: TypedLine[] = [];
  text.split('\n').forEach((raw, at) => {
    const line = raw.trimEnd();
    const words = line.trimStart();
    if (words === '') return;
    lines.push({ text: words, at, indent: line.length - words.length, end: line.length, sheet });
  });
  return lines;
}

/** A right edge to judge line lengths by: what nearly every line reaches (a released margin now and then does not count). */
function readRightEdge(lines: readonly TypedLine[], leftEdge: number): number {
  if (lines.length < LINES_TO_READ_EDGE) return leftEdge + DEFAULT_PRINT_WIDTH;
  const ends = lines.map((line) => line.end).sort((a, b) => a - b);
  const edge = ends[Math.ceil(ends.length * 0.95) - 1]!;
  return Math.max(edge, leftEdge + MIN_TEXT_WIDTH);
}

/**
 * Empty text lines between two lines of one paragraph, or null when the sheet does not
 * say: two typed lines on neighbouring rows mean single spacing; otherwise it takes a
 * few full lines each followed by the same gap (one line and a blank one could as well
 * be two paragraphs).
 */
function readGap(lines: readonly TypedLine[], fullFrom: number): number | null {
  const gaps = lines.slice(1).map((line, i) => line.at - lines[i]!.at - 1);
  if (gaps.includes(0)) return 0;
  const afterFull = gaps.filter((_, i) => lines[i]!.end >= fullFrom);
  return afterFull.length >= GAPS_TO_READ_SPACING ? mostCommon(afterFull, 'low') : null;
}

const firstWord = (text: string): string => text.split(' ', 1)[0]!;
const lastWord = (text: string): string => text.slice(text.lastIndexOf(' ') + 1);
const LETTER = /\p{L}/u;
const HYPHEN_BREAK = /\p{L}-$/u;
const DASH_END = /(?:--|—|–|\s-)$/u;
const SPACED_DASH_END = /\s(?:--|—|–|-)$/u;
/** The punctuation around a word that is no part of it. */
const OUTER_MARKS = /^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu;

export function bareWord(token: string): string {
  return token.replace(OUTER_MARKS, '');
}

const WORD_CHAR = /[\p{L}\p{N}]/u;
const HYPHEN = 0x2d;
const EM_DASH = 0x2014;

/** Whether the writer sets dashes closed (word--word) rather than open (word -- word). */
function closedDashes(texts: readonly string[]): boolean {
  let closed = 0;
  let open = 0;
  for (const text of texts) {
    for (let at = 0; at < text.length; at++) {
      const code = text.charCodeAt(at);
      if (code !== EM_DASH && !(code === HYPHEN && text.charCodeAt(at + 1) === HYPHEN)) continue;
      const end = code === EM_DASH ? at + 1 : at + 2;
      const before = text.charAt(at - 1);
      const after = text.charAt(end);
      if (before === ' ' && after === ' ') open++;
      else if (WORD_CHAR.test(before) && WORD_CHAR.test(after)) closed++;
      at = end - 1;
    }
  }
  return closed > open;
}

/** The sheets' texts, in order, read as one run of paragraphs. */
export function paragraphsOfSheets(texts: readonly string[], reading: ParagraphReading = {}): string[] {
  const lineEnds = reading.lineEnds ?? PLAIN_LINE_ENDS;
  const sheets: SheetLines[] = [];
  texts.forEach((text, n) => {
    const lines = typedLinesOf(text, n);
    if (lines.length > 0) sheets.push({ lines, gap: 0, leftEdge: 0 });
  });
  if (sheets.length === 0) return [];
  const all = sheets.flatMap((sheet) => sheet.lines);
  const chapterLeft = mostCommon(all.map((line) => line.indent), 'low')!;
  for (const sheet of sheets) sheet.leftEdge = sheet.lines.length >= 4 ? mostCommon(sheet.lines.map((l) => l.indent), 'low')! : chapterLeft;
  const rightEdge = reading.printWidth !== undefined ? chapterLeft + reading.printWidth : readRightEdge(all, chapterLeft);
  const earlyReturn = rightEdge - EARLY_RETURN_COLUMNS;

  // Line spacing, sheet by sheet; a sheet that does not say takes what most sheets say.
  const read = sheets.map((sheet) => readGap(sheet.lines, earlyReturn));
  const chapterGap = mostCommon(read.filter((gap): gap is number => gap !== null), 'low') ?? 0;
  sheets.forEach((sheet, i) => (sheet.gap = read[i] ?? chapterGap));

  // Where a sheet's text usually begins and ends, to see a blank line left at its head or foot.
  const usualTop = mostCommon(sheets.map((sheet) => sheet.lines[0]!.at), 'low')!;
  const usualBottom = mostCommon(sheets.slice(0, -1).map((sheet) => sheet.lines.at(-1)!.at), 'high');

  const breaksBetween = (a: TypedLine, b: TypedLine, sheetA: SheetLines, sheetB: SheetLines): boolean => {
    if (sheetA === sheetB) {
      if (b.at - a.at - 1 > sheetA.gap) return true;
    } else {
      if (b.at - usualTop > sheetB.gap) return true;
      if (usualBottom !== null && usualBottom - a.at > sheetA.gap) return true;
    }
    if (b.indent > sheetB.leftEdge) return true;
    // a typist hyphenates a word only where it does not fit: the line is full whatever its length
    if (HYPHEN_BREAK.test(a.text) && LETTER.test(b.text.charAt(0))) return false;
    return a.end < earlyReturn && a.end + 1 + firstWord(b.text).length <= rightEdge;
  };

  const closed = closedDashes(texts);
  const joined = (buffer: string, a: TypedLine, b: TypedLine): string => {
    if (HYPHEN_BREAK.test(a.text) && LETTER.test(b.text.charAt(0))) {
      const before = bareWord(lastWord(a.text).slice(0, -1));
      const after = bareWord(firstWord(b.text));
      return lineEnds.hyphenBreaksWord(before, after) ? buffer.slice(0, -1) + b.text : buffer + b.text;
    }
    // a dash keeps the space after it, unless the writer sets dashes closed and this one is
    if (DASH_END.test(a.text)) return closed && !SPACED_DASH_END.test(a.text) ? buffer + b.text : `${buffer} ${b.text}`;
    if (a.end >= SHEET_COLS && LETTER.test(a.text.at(-1)!) && LETTER.test(b.text.charAt(0))) {
      if (lineEnds.edgeBreaksWord(bareWord(lastWord(a.text)), bareWord(firstWord(b.text)))) return buffer + b.text;
    }
    return `${buffer} ${b.text}`;
  };

  const paragraphs: string[] = [];
  let buffer = '';
  let previous: { line: TypedLine; sheet: SheetLines } | null = null;
  for (const sheet of sheets) {
    for (const line of sheet.lines) {
      if (previous && breaksBetween(previous.line, line, previous.sheet, sheet)) {
        paragraphs.push(buffer);
        buffer = '';
      }
      buffer = buffer === '' ? line.text : joined(buffer, previous!.line, line);
      previous = { line, sheet };
    }
  }
  paragraphs.push(buffer);
  return paragraphs;
}

/** One typed text (a sheet, or lines given as one) read into paragraphs. */
export function joinLinesToParagraphs(text: string, width: number, lineEnds?: LineEndWords): string[] {
  return paragraphsOfSheets([text], { printWidth: width, ...(lineEnds ? { lineEnds } : {}) });
}
