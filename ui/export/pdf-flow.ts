// Setting text on pages before anything is drawn: lines wrapped by words, placed one
// below the other, a new page when the lowest baseline is passed. Both the book PDF and
// the manuscript PDF are laid out with it, each with its own page and type.

export interface PdfLine {
  text: string;
  size: number;
  /** Left end of the text, in points from the page's left edge. */
  x: number;
  /** Baseline, in points from the bottom of the page. */
  y: number;
  /** Counting from 1. */
  page: number;
}

/** Width of a text at a size, in points. */
export type MeasureText = (text: string, size: number) => number;

export interface PageFrame {
  width: number;
  height: number;
  left: number;
  right: number;
  /** The first baseline of a page. */
  top: number;
  /** No baseline below this one. */
  bottom: number;
}

// White space separates words, but a no-break space (U+00A0, U+2007, U+202F) binds the
// words around it: the writer typed it so that they never part at a line end.
const WORD_BREAK = /[\t\n\v\f\r \u1680\u2000-\u2006\u2008-\u200a\u2028\u2029\u205f\u3000\ufeff]+/;

export function splitWords(text: string): string[] {
  return text.split(WORD_BREAK).filter((word) => word !== '');
}

/** Each piece is measured once per size for the whole document. */
export function remembering(measure: MeasureText): MeasureText {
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

export interface WrappedLine {
  text: string;
  width: number;
}

/**
 * Greedy filling by words. Widths add up word by word (a line is drawn with the advance
 * widths of its glyphs, which do not change across a space), so each word is measured
 * once per size however long the document is. The first line may be narrower (an
 * indent); a word wider than its line stands alone on it.
 */
export function wrapWords(text: string, size: number, measure: MeasureText, width: number, firstWidth = width): WrappedLine[] {
  const lines: WrappedLine[] = [];
  const space = measure(' ', size);
  let line = '';
  let lineWidth = 0;
  for (const word of splitWords(text)) {
    const wordWidth = measure(word, size);
    const room = lines.length === 0 ? firstWidth : width;
    if (line === '') {
      line = word;
      lineWidth = wordWidth;
    } else if (lineWidth + space + wordWidth <= room) {
      line = `${line} ${word}`;
      lineWidth += space + wordWidth;
    } else {
      lines.push({ text: line, width: lineWidth });
      line = word;
      lineWidth = wordWidth;
    }
  }
  if (line !== '') lines.push({ text: line, width: lineWidth });
  return lines;
}

/** Where the next line goes: a page and a baseline that only move down and on. */
export class PageCursor {
  readonly lines: PdfLine[] = [];
  page = 1;
  y: number;
  readonly #frame: PageFrame;

  constructor(frame: PageFrame) {
    this.#frame = frame;
    this.y = frame.top;
  }

  get frame(): PageFrame {
    return this.#frame;
  }

  /** Lines of this leading that still fit on the page from the current baseline. */
  roomFor(leading: number): number {
    return this.y < this.#frame.bottom ? 0 : Math.floor((this.y - this.#frame.bottom) / leading + 1e-9) + 1;
  }

  newPage(): void {
    this.page++;
    this.y = this.#frame.top;
  }

  /** A fresh page unless the current one is still empty. */
  freshPage(): void {
    if (this.y !== this.#frame.top || this.lines.at(-1)?.page === this.page) this.newPage();
  }

  /** Places one line at x and moves down by the leading, onto a new page first when this one is full. */
  place(text: string, size: number, x: number, leading: number): PdfLine {
    if (this.y < this.#frame.bottom - 1e-9) this.newPage();
    const line = { text, size, x, y: this.y, page: this.page };
    if (text !== '') this.lines.push(line);
    this.y -= leading;
    return line;
  }

  /** Moves down by a height, onto a new page when it runs past the foot. */
  skip(height: number): void {
    this.y -= height;
    if (this.y < this.#frame.bottom - 1e-9) this.newPage();
  }

  /** Moves to a baseline measured down from the page's top edge, on the current page. */
  dropTo(fromTop: number): void {
    this.y = this.#frame.height - fromTop;
  }
}

/** The x that centres a text of this width between the frame's margins. */
export function centredX(frame: PageFrame, width: number): number {
  return frame.left + (frame.right - frame.left - width) / 2;
}
