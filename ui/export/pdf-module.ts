// The PDF export module, loaded on the first PDF export: the only place that pulls
// pdf-lib and fontkit into the page.
import fontkit from '@pdf-lib/fontkit';
import {
  beginText,
  endText,
  PDFDocument,
  PDFHexString,
  popGraphicsState,
  pushGraphicsState,
  setFillingRgbColor,
  setFontAndSize,
  setTextMatrix,
  showText,
  type PDFFont,
  type PDFOperator,
  type PDFPage,
} from 'pdf-lib';
import { ExportMessages, type ExportDocument } from './document';
import { layoutPdf, PdfLayout, type PdfLine } from './pdf-layout';

export { PDFDocument, StandardFonts, rgb, PageSizes } from 'pdf-lib';
export { default as fontkit } from '@pdf-lib/fontkit';

export interface PdfOptions {
  /** Where the Tinos regular face is fetched from; beside this module by default. */
  fontUrl?: string;
}

async function fetchFont(url: string): Promise<Uint8Array> {
  let response: Response;
  try {
    response = await fetch(url);
  } catch {
    throw new Error(ExportMessages.pdfFont);
  }
  if (!response.ok) throw new Error(ExportMessages.pdfFont);
  return new Uint8Array(await response.arrayBuffer());
}

/**
 * A subset font's name starts with a tag of six capitals and a plus sign; readers take
 * a name without one for the whole face. The library's own name ends in a number instead.
 */
function subsetName(): string {
  const letters = crypto.getRandomValues(new Uint8Array(6));
  return `${Array.from(letters, (n) => String.fromCharCode(65 + (n % 26))).join('')}+Tinos-Regular`;
}

/**
 * Each page's lines as one text object: the font and colour set once, then a position
 * and the glyph codes for each line. Codes are worked out once per word (a line is its
 * words and single spaces, and the face forms nothing across a space): a novel repeats
 * most of its words, and the library's own text call shapes every line afresh and costs
 * a dozen operators per line, which was most of a whole book's export time.
 */
class PageText {
  readonly #font: PDFFont;
  readonly #codes = new Map<string, string>();

  constructor(font: PDFFont) {
    this.#font = font;
  }

  #code(piece: string): string {
    let code = this.#codes.get(piece);
    if (code === undefined) {
      code = this.#font.encodeText(piece).asString();
      this.#codes.set(piece, code);
    }
    return code;
  }

  #hex(text: string): string {
    const space = this.#code(' ');
    let hex = '';
    text.split(' ').forEach((word, i) => {
      if (i > 0) hex += space;
      if (word !== '') hex += this.#code(word);
    });
    return hex;
  }

  draw(page: PDFPage, lines: readonly PdfLine[], pageNumber: number): void {
    const key = page.node.newFontDictionary(this.#font.name, this.#font.ref);
    const operators: PDFOperator[] = [pushGraphicsState(), setFillingRgbColor(0.1, 0.1, 0.1), beginText()];
    let size = 0;
    for (const line of lines) {
      if (line.text === '') continue;
      if (line.size !== size) operators.push(setFontAndSize(key, (size = line.size)));
      operators.push(setTextMatrix(1, 0, 0, 1, PdfLayout.margin, line.y), showText(PDFHexString.of(this.#hex(line.text))));
    }
    const number = String(pageNumber);
    const numberWidth = this.#font.widthOfTextAtSize(number, PdfLayout.pageNumberSize);
    operators.push(
      setFillingRgbColor(0.4, 0.4, 0.4),
      setFontAndSize(key, PdfLayout.pageNumberSize),
      setTextMatrix(1, 0, 0, 1, (PdfLayout.pageWidth - numberWidth) / 2, PdfLayout.pageNumberBaseline),
      showText(PDFHexString.of(this.#hex(number))),
      endText(),
      popGraphicsState(),
    );
    page.pushOperators(...operators);
  }
}

export async function renderPdf(document: ExportDocument, options: PdfOptions = {}): Promise<Uint8Array> {
  const fontBytes = await fetchFont(options.fontUrl ?? new URL('./Tinos-Regular.ttf', import.meta.url).href);
  const pdf = await PDFDocument.create();
  pdf.registerFontkit(fontkit);
  const font = await pdf.embedFont(fontBytes, { subset: true, customName: subsetName() });
  const lines = layoutPdf(document, (text, at) => font.widthOfTextAtSize(text, at));
  const text = new PageText(font);
  const pageCount = Math.max(1, lines.at(-1)?.page ?? 1);
  let first = 0;
  for (let n = 1; n <= pageCount; n++) {
    let end = first;
    while (end < lines.length && lines[end]!.page === n) end++;
    text.draw(pdf.addPage([PdfLayout.pageWidth, PdfLayout.pageHeight]), lines.slice(first, end), n);
    first = end;
  }
  return pdf.save({ objectsPerTick: Number.POSITIVE_INFINITY });
}
