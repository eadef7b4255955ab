// The PDF export module, loaded on the first PDF export: the only place that pulls
// pdf-lib and fontkit into the page.
import fontkit from '@pdf-lib/fontkit';
import { PDFDocument, rgb, type PDFFont, type PDFPage } from 'pdf-lib';
import { ExportMessages, type ExportDocument } from './document';
import { layoutPdf, PdfLayout } from './pdf-layout';

export { PDFDocument, StandardFonts, rgb, PageSizes } from 'pdf-lib';
export { default as fontkit } from '@pdf-lib/fontkit';

const TEXT_COLOUR = rgb(0.1, 0.1, 0.1);
const NUMBER_COLOUR = rgb(0.4, 0.4, 0.4);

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

interface LaidOut {
  glyphs: unknown[];
}
interface FontkitFont {
  layout(text: string, features?: unknown): LaidOut;
}
interface Fontkit {
  create(data: Uint8Array, postscriptName?: string): FontkitFont;
}

/**
 * The font engine with a memory for words. The PDF library shapes every line it measures
 * or draws from scratch, which for a whole novel is most of the export's time; a line is
 * its words and the spaces between them (the library keeps glyphs and advances, never
 * positions, and the face forms nothing across a space), so each word is shaped once.
 */
function wordCachingFontkit(kit: Fontkit): Fontkit {
  return {
    create(data, postscriptName) {
      const font = kit.create(data, postscriptName);
      const shape = font.layout.bind(font);
      const pieces = new Map<string, unknown[]>();
      font.layout = (text, features) => {
        const glyphs: unknown[] = [];
        for (const piece of text.split(/( +)/)) {
          if (piece === '') continue;
          let shaped = pieces.get(piece);
          if (!shaped) {
            shaped = shape(piece, features).glyphs;
            pieces.set(piece, shaped);
          }
          for (const glyph of shaped) glyphs.push(glyph);
        }
        return { glyphs };
      };
      return font;
    },
  };
}

function stampNumber(page: PDFPage, n: number, font: PDFFont): void {
  const text = String(n);
  const width = font.widthOfTextAtSize(text, PdfLayout.pageNumberSize);
  page.drawText(text, {
    x: (PdfLayout.pageWidth - width) / 2,
    y: PdfLayout.pageNumberBaseline,
    size: PdfLayout.pageNumberSize,
    font,
    color: NUMBER_COLOUR,
  });
}

export async function renderPdf(document: ExportDocument, options: PdfOptions = {}): Promise<Uint8Array> {
  const fontBytes = await fetchFont(options.fontUrl ?? new URL('./Tinos-Regular.ttf', import.meta.url).href);
  const pdf = await PDFDocument.create();
  pdf.registerFontkit(wordCachingFontkit(fontkit as unknown as Fontkit) as unknown as typeof fontkit);
  const font = await pdf.embedFont(fontBytes, { subset: true, customName: subsetName() });
  const size: [number, number] = [PdfLayout.pageWidth, PdfLayout.pageHeight];
  let page = pdf.addPage(size);
  let pageNumber = 1;
  for (const line of layoutPdf(document, (text, at) => font.widthOfTextAtSize(text, at))) {
    while (line.page > pageNumber) {
      stampNumber(page, pageNumber, font);
      page = pdf.addPage(size);
      pageNumber++;
    }
    if (line.text === '') continue;
    page.drawText(line.text, { x: PdfLayout.margin, y: line.y, size: line.size, font, color: TEXT_COLOUR });
  }
  stampNumber(page, pageNumber, font);
  return pdf.save();
}
