// The book PDF laid out into lines, links and bookmarks before any drawing, so that the
// pages can be checked without a PDF library. A book opens with a title page and its
// contents (page numbers filled in once the chapters are set, each entry a link); every
// part has an opening page of its own and every chapter starts a new page, so a heading
// never stands at a page foot. Paragraphs are set as in a printed book: no blank lines
// between them, the first line indented except after a heading or a scene break.
import { isSceneBreak, SCENE_BREAK_MARK, type ExportDocument, type TocEntry } from './document';
import { centredX, PageCursor, remembering, wrapWords, type MeasureText, type PageFrame, type PdfLine } from './pdf-flow';

export { splitWords, type MeasureText, type PdfLine } from './pdf-flow';

const MM = 72 / 25.4;

export const PdfLayout = {
  pageWidth: 210 * MM,
  pageHeight: 297 * MM,
  margin: 25 * MM,
  textWidth: 210 * MM - 2 * 25 * MM,
  bodySize: 12,
  leading: 16.8,
  indent: 18,
  titleSize: 24,
  authorSize: 14,
  partSize: 20,
  chapterSize: 16,
  headingLeading: 24,
  /** A chapter's heading stands this far below the top of the text. */
  chapterDrop: 3 * 16.8,
  firstBaseline: 297 * MM - 25 * MM,
  lowestBaseline: 25 * MM + 16.8,
  pageNumberSize: 10,
  pageNumberBaseline: 0.35 * 25 * MM,
  contentsHeading: 'Contents',
  /** Room kept at the right of a contents entry for its page number. */
  contentsNumberRoom: 36,
} as const;

const FRAME: PageFrame = {
  width: PdfLayout.pageWidth,
  height: PdfLayout.pageHeight,
  left: PdfLayout.margin,
  right: PdfLayout.pageWidth - PdfLayout.margin,
  top: PdfLayout.firstBaseline,
  bottom: PdfLayout.lowestBaseline,
};

/** A rectangle on a page that leads to another page. */
export interface PdfLink {
  page: number;
  rect: [number, number, number, number];
  target: number;
}

export interface PdfBookmark {
  title: string;
  page: number;
  children: PdfBookmark[];
}

export interface BookPdfLayout {
  lines: PdfLine[];
  pageCount: number;
  /** Pages that carry no number at their foot: the title page and the parts' opening pages. */
  unnumbered: Set<number>;
  links: PdfLink[];
  bookmarks: PdfBookmark[];
}

interface HeadingPlace {
  text: string;
  role: 'part' | 'chapter';
  page: number;
  inPart: boolean;
}

function placeCentred(cursor: PageCursor, text: string, size: number, leading: number, measure: MeasureText): void {
  for (const line of wrapWords(text, size, measure, PdfLayout.textWidth)) cursor.place(line.text, size, centredX(FRAME, line.width), leading);
}

function titlePage(cursor: PageCursor, document: ExportDocument, title: string, measure: MeasureText): void {
  cursor.dropTo(PdfLayout.pageHeight / 3);
  placeCentred(cursor, title, PdfLayout.titleSize, PdfLayout.titleSize * 1.25, measure);
  if (document.author !== '') {
    cursor.skip(PdfLayout.headingLeading);
    placeCentred(cursor, document.author, PdfLayout.authorSize, PdfLayout.authorSize * 1.25, measure);
  }
}

interface ContentsLine {
  entry: TocEntry;
  /** The entry's last line, after which the leaders and the number go. */
  last: PdfLine;
  lastWidth: number;
  first: PdfLine;
}

function contentsPages(cursor: PageCursor, entries: readonly TocEntry[], measure: MeasureText): ContentsLine[] {
  cursor.newPage();
  cursor.place(PdfLayout.contentsHeading, PdfLayout.chapterSize, PdfLayout.margin, PdfLayout.headingLeading);
  cursor.skip(PdfLayout.leading);
  const placed: ContentsLine[] = [];
  entries.forEach((entry, i) => {
    // a part begins a group: a little air above it, and never alone at a page foot
    if (entry.level === 'part' && i > 0) cursor.skip(PdfLayout.leading / 2);
    if (entry.level === 'part' && cursor.roomFor(PdfLayout.leading) < 2) cursor.newPage();
    const x = PdfLayout.margin + entry.depth * PdfLayout.indent;
    const width = PdfLayout.textWidth - entry.depth * PdfLayout.indent - PdfLayout.contentsNumberRoom;
    const wrapped = wrapWords(entry.text === '' ? ' ' : entry.text, PdfLayout.bodySize, measure, width);
    let first: PdfLine | null = null;
    let last: PdfLine | null = null;
    wrapped.forEach((line) => {
      last = cursor.place(line.text, PdfLayout.bodySize, x, PdfLayout.leading);
      first ??= last;
    });
    placed.push({ entry, first: first!, last: last!, lastWidth: x + wrapped.at(-1)!.width });
  });
  return placed;
}

/** Fills each contents entry with its dotted leader and page number, and makes the entry a link. */
function fillContents(contents: readonly ContentsLine[], headings: readonly HeadingPlace[], measure: MeasureText, layout: BookPdfLayout): void {
  let next = 0;
  const dot = measure(' .', PdfLayout.bodySize);
  for (const { entry, first, last, lastWidth } of contents) {
    const at = headings.findIndex((heading, i) => i >= next && heading.text === entry.text && heading.role === entry.level);
    if (at < 0) continue;
    next = at + 1;
    const target = headings[at]!.page;
    const number = String(target);
    const numberWidth = measure(number, PdfLayout.bodySize);
    const numberX = FRAME.right - numberWidth;
    const dots = Math.floor((numberX - lastWidth - dot) / dot);
    if (dots > 0) layout.lines.push({ ...last, text: ' .'.repeat(dots), x: numberX - dot * (dots + 1) });
    layout.lines.push({ ...last, text: number, x: numberX });
    const top = first.y + PdfLayout.bodySize;
    const bottom = first.page === last.page ? last.y - 4 : first.y - 4;
    layout.links.push({ page: first.page, rect: [PdfLayout.margin, bottom, FRAME.right, top], target });
  }
}

function bookmarksOf(headings: readonly HeadingPlace[], contentsPage: number | null): PdfBookmark[] {
  const marks: PdfBookmark[] = contentsPage ? [{ title: PdfLayout.contentsHeading, page: contentsPage, children: [] }] : [];
  let part: PdfBookmark | null = null;
  for (const heading of headings) {
    const mark = { title: heading.text, page: heading.page, children: [] };
    if (heading.role === 'part') {
      part = mark;
      marks.push(mark);
    } else if (heading.inPart && part) {
      part.children.push(mark);
    } else {
      marks.push(mark);
    }
  }
  return marks;
}

/**
 * A paragraph's lines, set so that neither its first line stands alone at a page foot
 * nor its last alone at the head of the next page.
 */
function placeParagraph(cursor: PageCursor, text: string, indent: number, measure: MeasureText): void {
  const lines = wrapWords(text, PdfLayout.bodySize, measure, PdfLayout.textWidth, PdfLayout.textWidth - indent);
  const room = cursor.roomFor(PdfLayout.leading);
  if (lines.length >= 2 && room === 1) cursor.newPage();
  else if (lines.length >= 3 && room === lines.length - 1) cursor.newPage();
  lines.forEach((line, i) => cursor.place(line.text, PdfLayout.bodySize, PdfLayout.margin + (i === 0 ? indent : 0), PdfLayout.leading));
}

export function layoutPdf(document: ExportDocument, measureText: MeasureText): BookPdfLayout {
  const measure = remembering(measureText);
  const cursor = new PageCursor(FRAME);
  const layout: BookPdfLayout = { lines: cursor.lines, pageCount: 1, unnumbered: new Set(), links: [], bookmarks: [] };
  const isBook = document.scope === 'book';
  const toc = document.blocks.find((block) => block.type === 'toc');
  let contents: ContentsLine[] = [];
  let contentsPage: number | null = null;
  if (isBook) {
    const title = document.blocks.find((block) => block.type === 'title')?.text ?? document.title;
    titlePage(cursor, document, title, measure);
    layout.unnumbered.add(1);
    if (toc && toc.entries.length > 0) {
      contents = contentsPages(cursor, toc.entries, measure);
      contentsPage = 2;
    }
  }
  const headings: HeadingPlace[] = [];
  let indentNext = false;
  let inPart = false;
  let bodyStarted = false;
  for (const block of document.blocks) {
    switch (block.type) {
      case 'heading': {
        if (block.role === 'part') {
          cursor.newPage();
          layout.unnumbered.add(cursor.page);
          cursor.dropTo(PdfLayout.pageHeight / 3);
          headings.push({ text: block.text, role: 'part', page: cursor.page, inPart: false });
          placeCentred(cursor, block.text, PdfLayout.partSize, PdfLayout.partSize * 1.3, measure);
          inPart = true;
        } else {
          cursor.newPage();
          inPart = inPart && block.level === 2;
          headings.push({ text: block.text, role: 'chapter', page: cursor.page, inPart });
          cursor.dropTo(PdfLayout.pageHeight - PdfLayout.firstBaseline + PdfLayout.chapterDrop);
          placeCentred(cursor, block.text, PdfLayout.chapterSize, PdfLayout.headingLeading, measure);
          cursor.skip(PdfLayout.leading);
        }
        bodyStarted = true;
        indentNext = false;
        break;
      }
      case 'paragraph': {
        if (!bodyStarted && isBook) cursor.newPage();
        bodyStarted = true;
        if (isSceneBreak(block.text)) {
          cursor.skip(PdfLayout.leading);
          const width = measure(SCENE_BREAK_MARK, PdfLayout.bodySize);
          cursor.place(SCENE_BREAK_MARK, PdfLayout.bodySize, centredX(FRAME, width), PdfLayout.leading);
          cursor.skip(PdfLayout.leading);
          indentNext = false;
          break;
        }
        placeParagraph(cursor, block.text, indentNext ? PdfLayout.indent : 0, measure);
        indentNext = true;
        break;
      }
      default:
        break;
    }
  }
  layout.pageCount = layout.lines.reduce((most, line) => Math.max(most, line.page), 1);
  fillContents(contents, headings, measure, layout);
  if (isBook) layout.bookmarks = bookmarksOf(headings, contentsPage);
  return layout;
}
