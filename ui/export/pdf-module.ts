// The PDF export module, loaded on the first PDF export: the only place that pulls
// pdf-lib and fontkit into the page. It draws the book PDF and the manuscript PDF from
// their laid-out lines, with the document's title, author and language, the contents'
// links and the bookmarks.
import fontkit from '@pdf-lib/fontkit';
import {
  beginText,
  endText,
  PDFDocument,
  PDFHexString,
  PDFName,
  PDFNumber,
  popGraphicsState,
  pushGraphicsState,
  setFillingRgbColor,
  setFontAndSize,
  setTextMatrix,
  showText,
  type PDFDict,
  type PDFOperator,
  type PDFPage,
  type PDFRef,
} from 'pdf-lib';
import { ExportMessages, type ExportDocument, type ManuscriptPaper } from './document';
import { escapeXml } from './xml-text';
import { layoutManuscript, Manuscript, monospaceCells } from './manuscript';
import { embedType1C, libraryFace, sfntTable, type PdfFace } from './pdf-faces';
import type { PdfLine } from './pdf-flow';
import { layoutPdf, PdfLayout, type PdfBookmark, type PdfLink } from './pdf-layout';

export { PDFDocument, StandardFonts, rgb, PageSizes } from 'pdf-lib';
export { default as fontkit } from '@pdf-lib/fontkit';

export interface PdfOptions {
  /** Where the Tinos regular face is fetched from; beside this module by default. */
  fontUrl?: string;
}

export interface ManuscriptPdfOptions {
  /** Where Courier Prime and PT Mono are fetched from; the fonts folder beside this module by default. */
  fontsUrl?: string;
}

async function fetchFont(url: string, failure: string): Promise<Uint8Array> {
  let response: Response;
  try {
    response = await fetch(url);
  } catch {
    throw new Error(failure);
  }
  if (!response.ok) throw new Error(failure);
  return new Uint8Array(await response.arrayBuffer());
}

/**
 * A subset font's name starts with a tag of six capitals and a plus sign; readers take
 * a name without one for the whole face. The library's own name ends in a number instead.
 */
function subsetName(face: string): string {
  const letters = crypto.getRandomValues(new Uint8Array(6));
  return `${Array.from(letters, (n) => String.fromCharCode(65 + (n % 26))).join('')}+${face}`;
}

interface Ink {
  rgb: [number, number, number];
}

const TEXT_INK: Ink = { rgb: [0.1, 0.1, 0.1] };
const NUMBER_INK: Ink = { rgb: [0.4, 0.4, 0.4] };

interface Run {
  face: PdfFace;
  text: string;
  /** A combining accent set back over the cell before it (a fixed-pitch face gives it a cell of its own). */
  overPrevious?: boolean;
}

const COMBINING = /\p{M}/u;

/**
 * A line cut where its characters change face: the first face that has each character
 * draws it. On a fixed pitch a combining accent is a run of its own, drawn over the
 * character before it.
 */
function runsOf(text: string, faces: readonly PdfFace[], fixedPitch: boolean): Run[] {
  if (faces.length === 1 && !fixedPitch) return [{ face: faces[0]!, text }];
  const runs: Run[] = [];
  for (const char of text) {
    const last = runs.at(-1);
    // a space or a mark both faces have stays in the run it stands in
    const face = last && !last.overPrevious && last.face.covers(char) ? last.face : (faces.find((candidate) => candidate.covers(char)) ?? faces.at(-1)!);
    if (fixedPitch && COMBINING.test(char)) runs.push({ face, text: char, overPrevious: true });
    else if (last?.face === face && !last.overPrevious) last.text += char;
    else runs.push({ face, text: char });
  }
  return runs;
}

/**
 * Each page's lines as one text object: the colour set once, then a position and the
 * glyph codes for each run. The library's own text call shapes every line afresh and
 * costs a dozen operators per line, which was most of a whole book's export time.
 */
function drawLines(
  page: PDFPage,
  lines: readonly PdfLine[],
  faces: readonly PdfFace[],
  ink: Ink,
  advance: (text: string, size: number) => number,
  fixedPitch = false,
): void {
  const keys = new Map(faces.map((face) => [face, page.node.newFontDictionary(face.name, face.ref)]));
  const operators: PDFOperator[] = [pushGraphicsState(), setFillingRgbColor(...ink.rgb), beginText()];
  let currentFace: PdfFace | null = null;
  let currentSize = 0;
  for (const line of lines) {
    let x = line.x;
    let cell = 0;
    const runs = runsOf(line.text, faces, fixedPitch);
    for (let i = 0; i < runs.length; i++) {
      const run = runs[i]!;
      if (currentFace !== run.face || currentSize !== line.size) {
        operators.push(setFontAndSize(keys.get(run.face)!, line.size));
        currentFace = run.face;
        currentSize = line.size;
      }
      // a run goes on where the one before it ended, unless an accent was set back over a cell
      if (x === line.x || run.overPrevious || runs[i - 1]?.overPrevious) operators.push(setTextMatrix(1, 0, 0, 1, run.overPrevious ? x - cell : x, line.y));
      operators.push(showText(PDFHexString.of(run.face.hex(run.text))));
      // where the next run starts; a line of one run (the book's every line) needs no measuring
      if (run.overPrevious || runs.length === 1) continue;
      x += advance(run.text, line.size);
      cell = advance(run.text.slice(-1), line.size);
    }
  }
  operators.push(endText(), popGraphicsState());
  page.pushOperators(...operators);
}

function linesByPage(lines: readonly PdfLine[], pageCount: number): PdfLine[][] {
  const pages: PdfLine[][] = Array.from({ length: pageCount }, () => []);
  for (const line of lines) pages[line.page - 1]!.push(line);
  return pages;
}

/** The same facts as XMP, where readers that go by the metadata stream find the language too. */
function xmpPacket(document: ExportDocument): string {
  const creator = document.author === '' ? '' : `<dc:creator><rdf:Seq><rdf:li>${escapeXml(document.author)}</rdf:li></rdf:Seq></dc:creator>`;
  return [
    '<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>',
    '<x:xmpmeta xmlns:x="adobe:ns:meta/">',
    '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">',
    '<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">',
    `<dc:title><rdf:Alt><rdf:li xml:lang="x-default">${escapeXml(document.title)}</rdf:li></rdf:Alt></dc:title>`,
    creator,
    `<dc:language><rdf:Bag><rdf:li>${document.language}</rdf:li></rdf:Bag></dc:language>`,
    '</rdf:Description>',
    '</rdf:RDF>',
    '</x:xmpmeta>',
    '<?xpacket end="w"?>',
  ].join('\n');
}

/** Title, author and language in the document information, the catalog and the metadata stream. */
function describe(pdf: PDFDocument, document: ExportDocument): void {
  pdf.setTitle(document.title, { showInWindowTitleBar: true });
  if (document.author !== '') pdf.setAuthor(document.author);
  pdf.setLanguage(document.language);
  pdf.setCreator('folioloom');
  const metadata = pdf.context.stream(new TextEncoder().encode(xmpPacket(document)), { Type: 'Metadata', Subtype: 'XML' });
  pdf.catalog.set(PDFName.of('Metadata'), pdf.context.register(metadata));
}

function addLinks(pdf: PDFDocument, pages: readonly PDFPage[], links: readonly PdfLink[]): void {
  for (const link of links) {
    const annotation = pdf.context.obj({
      Type: 'Annot',
      Subtype: 'Link',
      Rect: link.rect,
      Border: [0, 0, 0],
      Dest: [pages[link.target - 1]!.ref, 'Fit'],
    });
    pages[link.page - 1]!.node.addAnnot(pdf.context.register(annotation));
  }
}

/** The bookmarks as the document outline: parts with their chapters nested, open at the first level. */
function addOutline(pdf: PDFDocument, pages: readonly PDFPage[], bookmarks: readonly PdfBookmark[]): void {
  if (bookmarks.length === 0) return;
  const context = pdf.context;
  const rootRef = context.nextRef();
  const build = (marks: readonly PdfBookmark[], parent: PDFRef): PDFRef[] => {
    const refs = marks.map(() => context.nextRef());
    marks.forEach((mark, i) => {
      const item: PDFDict = context.obj({});
      item.set(PDFName.of('Title'), PDFHexString.fromText(mark.title));
      item.set(PDFName.of('Parent'), parent);
      item.set(PDFName.of('Dest'), context.obj([pages[mark.page - 1]!.ref, PDFName.of('Fit')]));
      if (i > 0) item.set(PDFName.of('Prev'), refs[i - 1]!);
      if (i < refs.length - 1) item.set(PDFName.of('Next'), refs[i + 1]!);
      const children = build(mark.children, refs[i]!);
      if (children.length > 0) {
        item.set(PDFName.of('First'), children[0]!);
        item.set(PDFName.of('Last'), children.at(-1)!);
        // a negative count: the part's chapters are listed but folded
        item.set(PDFName.of('Count'), PDFNumber.of(-children.length));
      }
      context.assign(refs[i]!, item);
    });
    return refs;
  };
  const top = build(bookmarks, rootRef);
  const root: PDFDict = context.obj({ Type: 'Outlines' });
  root.set(PDFName.of('First'), top[0]!);
  root.set(PDFName.of('Last'), top.at(-1)!);
  root.set(PDFName.of('Count'), PDFNumber.of(top.length));
  context.assign(rootRef, root);
  pdf.catalog.set(PDFName.of('Outlines'), rootRef);
  pdf.catalog.set(PDFName.of('PageMode'), PDFName.of('UseOutlines'));
}

export async function renderPdf(document: ExportDocument, options: PdfOptions = {}): Promise<Uint8Array> {
  const fontBytes = await fetchFont(options.fontUrl ?? new URL('./Tinos-Regular.ttf', import.meta.url).href, ExportMessages.pdfFont);
  const pdf = await PDFDocument.create();
  pdf.registerFontkit(fontkit);
  const font = await pdf.embedFont(fontBytes, { subset: true, customName: subsetName('Tinos-Regular') });
  describe(pdf, document);
  const layout = layoutPdf(document, (text, at) => font.widthOfTextAtSize(text, at));
  const face = libraryFace(font);
  const width = (text: string, size: number) => font.widthOfTextAtSize(text, size);
  const pages: PDFPage[] = [];
  linesByPage(layout.lines, layout.pageCount).forEach((lines, i) => {
    const page = pdf.addPage([PdfLayout.pageWidth, PdfLayout.pageHeight]);
    pages.push(page);
    drawLines(page, lines, [face], TEXT_INK, width);
    const n = i + 1;
    if (layout.unnumbered.has(n)) return;
    const number = String(n);
    const x = (PdfLayout.pageWidth - width(number, PdfLayout.pageNumberSize)) / 2;
    drawLines(page, [{ text: number, size: PdfLayout.pageNumberSize, x, y: PdfLayout.pageNumberBaseline, page: n }], [face], NUMBER_INK, width);
  });
  addLinks(pdf, pages, layout.links);
  addOutline(pdf, pages, layout.bookmarks);
  return pdf.save({ objectsPerTick: Number.POSITIVE_INFINITY });
}

export async function renderManuscriptPdf(document: ExportDocument, paper: ManuscriptPaper, options: ManuscriptPdfOptions = {}): Promise<Uint8Array> {
  const fonts = options.fontsUrl ?? new URL('./fonts/', import.meta.url).href;
  const [courierBytes, monoBytes] = await Promise.all([
    fetchFont(new URL('CourierPrime-Regular.otf', fonts).href, ExportMessages.manuscriptFont),
    fetchFont(new URL('PTMono-Regular.ttf', fonts).href, ExportMessages.manuscriptFont),
  ]);
  const pdf = await PDFDocument.create();
  pdf.registerFontkit(fontkit);
  describe(pdf, document);
  const courier = fontkit.create(courierBytes);
  const courierFace = embedType1C(pdf, {
    cff: sfntTable(courierBytes, 'CFF '),
    postscriptName: courier.postscriptName ?? 'CourierPrime-Regular',
    unitsPerEm: courier.unitsPerEm,
    bbox: [courier.bbox.minX, courier.bbox.minY, courier.bbox.maxX, courier.bbox.maxY],
    ascent: courier.ascent,
    descent: courier.descent,
    capHeight: courier.capHeight,
    advanceWidth: courier.glyphForCodePoint(0x41).advanceWidth,
    glyphName: (codePoint) => (courier.hasGlyphForCodePoint(codePoint) ? (courier.glyphForCodePoint(codePoint) as unknown as { name: string }).name : null),
  });
  const mono = await pdf.embedFont(monoBytes, { subset: true, customName: subsetName('PTMono-Regular') });
  const faces = [courierFace, libraryFace(mono)];
  const layout = layoutManuscript(document, paper);
  const pitch = (text: string, size: number) => monospaceCells(text) * size * (Manuscript.charWidth / Manuscript.size);
  linesByPage(layout.lines, layout.pageCount).forEach((lines) => {
    drawLines(pdf.addPage([layout.width, layout.height]), lines, faces, { rgb: [0, 0, 0] }, pitch, true);
  });
  return pdf.save({ objectsPerTick: Number.POSITIVE_INFINITY });
}
