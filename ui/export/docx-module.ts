// The DOCX export module, loaded on the first DOCX export: the only place that pulls
// the docx library into the page. Every paragraph takes one of the document's own
// styles (no library default is left to show: no blue headings), the title, author and
// language go into the core properties and the style defaults, and the pages are
// numbered. The manuscript is a second set of styles on Letter or A4 paper.
import {
  AlignmentType,
  Bookmark,
  Document,
  Footer,
  Header,
  InternalHyperlink,
  LeaderType,
  Packer,
  PageNumber,
  PageReference,
  Paragraph,
  TabStopType,
  TextRun,
  type IParagraphStyleOptions,
  type IRunStylePropertiesOptions,
  type ParagraphChild,
} from 'docx';
import type { ExportDocument, ManuscriptPaper } from './document';
import { DOCX_FONT, docxParagraphs, manuscriptParagraphs, type DocxParagraphPlan, type DocxStyle } from './docx-paragraphs';
import { languageLocale } from './language';
import { Manuscript, runningHeader, scriptPieces } from './manuscript';

export { Document, Packer, Paragraph, TextRun, HeadingLevel, AlignmentType, PageBreak } from 'docx';

/** Twentieths of a point. */
const PT = 20;
const INCH = 1440;

const A4 = { width: 11906, height: 16838 };
const PAPERS: Record<ManuscriptPaper, { width: number; height: number }> = { letter: { width: 12240, height: 15840 }, a4: A4 };

const font = (name: string) => ({ ascii: name, hAnsi: name, cs: name, eastAsia: name });

function style(id: DocxStyle, name: string, options: Omit<IParagraphStyleOptions, 'id' | 'name'>): IParagraphStyleOptions {
  return { id, name, basedOn: 'Normal', next: 'Body', quickFormat: true, ...options };
}

const black = { color: '000000' };

/** The book's styles: Times New Roman 12 pt, first lines indented, headings centred on new pages. */
function bookStyles(): IParagraphStyleOptions[] {
  const heading = (id: 'Heading1' | 'Heading2', name: string, size: number, before: number) =>
    style(id, name, {
      run: { ...black, size: size * 2, bold: false },
      paragraph: { alignment: AlignmentType.CENTER, keepNext: true, keepLines: true, spacing: { before, after: 480, line: 360 }, indent: { firstLine: 0 } },
    });
  return [
    style('Title', 'Title', {
      run: { ...black, size: 48 },
      paragraph: { alignment: AlignmentType.CENTER, spacing: { before: 4 * INCH, after: 240, line: 300 }, indent: { firstLine: 0 }, keepNext: true },
    }),
    style('BookAuthor', 'Book Author', { run: { ...black, size: 28 }, paragraph: { alignment: AlignmentType.CENTER, spacing: { before: 480 }, indent: { firstLine: 0 } } }),
    heading('Heading1', 'heading 1', 20, 3 * INCH),
    heading('Heading2', 'heading 2', 16, INCH),
    style('ContentsHeading', 'TOC Heading', {
      run: { ...black, size: 32 },
      paragraph: { spacing: { after: 480 }, indent: { firstLine: 0 }, keepNext: true },
    }),
    ...(['Contents0', 'Contents1'] as const).map((id, depth) =>
      style(id, `toc ${depth + 1}`, {
        paragraph: { indent: { left: depth * 360, firstLine: 0 }, spacing: { before: depth === 0 ? 120 : 0 } },
      }),
    ),
    style('BodyFirst', 'Body Text First', { paragraph: { indent: { firstLine: 0 } } }),
    style('Body', 'Body Text', {}),
    style('SceneBreak', 'Scene Break', { paragraph: { alignment: AlignmentType.CENTER, spacing: { before: 336, after: 336 }, indent: { firstLine: 0 } } }),
  ];
}

/** A text's runs: all in the style's face, or with its Cyrillic in a face of its own where one is named. */
function textRuns(text: string, options: IRunStylePropertiesOptions, cyrillicFont?: string): TextRun[] {
  if (!cyrillicFont) return [new TextRun({ text, ...options })];
  return scriptPieces(text).map((piece) => new TextRun({ text: piece.text, ...options, ...(piece.cyrillic ? { font: font(cyrillicFont) } : {}) }));
}

function runsOf(plan: DocxParagraphPlan, cyrillicFont?: string): ParagraphChild[] {
  const language = plan.language ? { language: { value: plan.language } } : {};
  const text = textRuns(plan.text, language, cyrillicFont);
  if (plan.bookmark) return [new Bookmark({ id: plan.bookmark, children: text })];
  if (plan.link) {
    return [
      new InternalHyperlink({ anchor: plan.link, children: [new TextRun({ text: plan.text, ...language })] }),
      new TextRun({ text: '\t' }),
      new PageReference(plan.link, { hyperlink: true }),
    ];
  }
  if (plan.right !== undefined) return [...text, ...textRuns(`\t${plan.right}`, {}, cyrillicFont)];
  return text;
}

/**
 * What a style cannot carry in this library: the page break before a heading or the
 * contents, the contents' dotted tab to the page number, and widow and orphan control.
 */
function paragraphOf(plan: DocxParagraphPlan, textWidth: number, cyrillicFont?: string): Paragraph {
  const breaksPage = plan.style === 'Heading1' || plan.style === 'Heading2' || plan.style === 'ContentsHeading';
  const listed = plan.style === 'Contents0' || plan.style === 'Contents1';
  return new Paragraph({
    style: plan.style,
    ...(breaksPage ? { pageBreakBefore: true } : {}),
    ...(listed ? { tabStops: [{ type: TabStopType.RIGHT, position: textWidth, leader: LeaderType.DOT }] } : {}),
    widowControl: true,
    children: runsOf(plan, cyrillicFont),
  });
}

async function pack(doc: Document): Promise<Uint8Array> {
  if (typeof Blob !== 'undefined') return new Uint8Array(await (await Packer.toBlob(doc)).arrayBuffer());
  return new Uint8Array(await Packer.toBuffer(doc));
}

function describe(document: ExportDocument) {
  return { title: document.title, ...(document.author !== '' ? { creator: document.author, lastModifiedBy: document.author } : {}) };
}

export async function renderDocx(document: ExportDocument): Promise<Uint8Array> {
  const isBook = document.scope === 'book';
  const pageNumber = new Footer({ children: [new Paragraph({ alignment: AlignmentType.CENTER, children: [new TextRun({ children: [PageNumber.CURRENT], size: 20 })] })] });
  const doc = new Document({
    ...describe(document),
    // The contents' page numbers are fields: a word processor lays out the pages and fills
    // them in (LibreOffice at once, Word when asked on opening the file).
    ...(isBook ? { features: { updateFields: true } } : {}),
    styles: {
      default: {
        document: {
          run: { font: font(DOCX_FONT), size: 24, language: { value: languageLocale(document.language) } },
          // 1.2 lines of Times: the leading of the book PDF
          paragraph: { spacing: { line: 288, before: 0, after: 0 }, indent: { firstLine: 360 } },
        },
      },
      paragraphStyles: bookStyles(),
    },
    sections: [
      {
        properties: { titlePage: isBook, page: { size: A4, margin: { top: INCH, bottom: INCH, left: INCH, right: INCH, footer: 567 } } },
        footers: { default: pageNumber, ...(isBook ? { first: new Footer({ children: [] }) } : {}) },
        children: docxParagraphs(document).map((plan) => paragraphOf(plan, A4.width - 2 * INCH)),
      },
    ],
  });
  return pack(doc);
}

function manuscriptStyles(paper: ManuscriptPaper): IParagraphStyleOptions[] {
  const { width, height } = PAPERS[paper];
  const textWidth = width - 2 * INCH;
  // a chapter's title stands a third of the way down the page, a part's likewise on a page of its own
  const thirdDown = Math.round(height / 3 - INCH);
  const centred = { alignment: AlignmentType.CENTER, indent: { firstLine: 0 } };
  return [
    style('ManuscriptContact', 'Contact', { paragraph: { indent: { firstLine: 0 }, spacing: { line: 240 }, rightTabStop: textWidth } }),
    style('ManuscriptTitle', 'Title', { paragraph: { ...centred, spacing: { before: Math.round(height / 2 - INCH - 6 * 14 * PT) } } }),
    style('ManuscriptByline', 'Byline', { paragraph: { ...centred, spacing: { before: 480 } } }),
    style('Heading1', 'heading 1', { run: { ...black, bold: false, size: 24 }, paragraph: { ...centred, spacing: { before: thirdDown } } }),
    style('Heading2', 'heading 2', { run: { ...black, bold: false, size: 24 }, paragraph: { ...centred, keepNext: true, spacing: { before: thirdDown, after: 480 } } }),
    style('Body', 'Body Text', {}),
    style('SceneBreak', 'Scene Break', { paragraph: centred }),
    style('ManuscriptEnd', 'The End', { paragraph: centred }),
  ];
}

export async function renderManuscriptDocx(document: ExportDocument, paper: ManuscriptPaper): Promise<Uint8Array> {
  const header = runningHeader(document, 0).replace(/0$/, '');
  const doc = new Document({
    ...describe(document),
    styles: {
      default: {
        document: {
          run: { font: font(Manuscript.font), size: Manuscript.size * 2, language: { value: languageLocale(document.language) } },
          // double-spaced, half-inch indents, ragged right, nothing between paragraphs
          paragraph: { spacing: { line: 480, before: 0, after: 0 }, indent: { firstLine: INCH / 2 }, alignment: AlignmentType.LEFT },
        },
      },
      paragraphStyles: manuscriptStyles(paper),
    },
    sections: [
      {
        properties: { titlePage: true, page: { size: PAPERS[paper], margin: { top: INCH, bottom: INCH, left: INCH, right: INCH, header: INCH / 2 } } },
        headers: {
          first: new Header({ children: [] }),
          default: new Header({
            children: [
              new Paragraph({
                alignment: AlignmentType.RIGHT,
                indent: { firstLine: 0 },
                spacing: { line: 240 },
                children: [...textRuns(header, {}, Manuscript.cyrillicFont), new TextRun({ children: [PageNumber.CURRENT] })],
              }),
            ],
          }),
        },
        children: manuscriptParagraphs(document).map((plan) => paragraphOf(plan, PAPERS[paper].width - 2 * INCH, Manuscript.cyrillicFont)),
      },
    ],
  });
  return pack(doc);
}
