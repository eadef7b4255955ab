// The typefaces a PDF is drawn in, each able to turn text into the codes of its glyphs.
// Tinos and PT Mono are embedded by the library as subset CID TrueType fonts. Courier
// Prime ships as OpenType with a name-keyed CFF outline, which a CID font may not carry
// (viewers warn of a mismatch, and the library's CFF subset is refused): it is embedded
// whole as the simple Type1C font it is, with single-byte codes of the Windows Latin
// set, its own glyph names in the encoding and a ToUnicode map for text extraction.
// Characters it lacks (Cyrillic) are drawn in PT Mono, which has the same pitch.
import { PDFName, type PDFDocument, type PDFFont, type PDFRef } from 'pdf-lib';

export interface PdfFace {
  /** The font's dictionary, to be named in each page's resources. */
  readonly ref: PDFRef;
  readonly name: string;
  /** Whether this face has a glyph for the character. */
  covers(char: string): boolean;
  /** The hexadecimal glyph codes of a text this face covers. */
  hex(text: string): string;
}

/** A face the library embedded; codes are worked out once per word (a novel repeats most of its words). */
export function libraryFace(font: PDFFont, covered: (char: string) => boolean = () => true): PdfFace {
  const codes = new Map<string, string>();
  const code = (piece: string): string => {
    let found = codes.get(piece);
    if (found === undefined) {
      found = font.encodeText(piece).asString();
      codes.set(piece, found);
    }
    return found;
  };
  return {
    ref: font.ref,
    name: font.name,
    covers: covered,
    hex(text) {
      const space = code(' ');
      let hex = '';
      text.split(' ').forEach((word, i) => {
        if (i > 0) hex += space;
        if (word !== '') hex += code(word);
      });
      return hex;
    },
  };
}

// The Windows Latin set's codes 128 to 159; the rest of 32 to 255 are the code points themselves.
const WIN_ANSI_HIGH: Record<number, number> = {
  0x20ac: 0x80, 0x201a: 0x82, 0x0192: 0x83, 0x201e: 0x84, 0x2026: 0x85, 0x2020: 0x86, 0x2021: 0x87, 0x02c6: 0x88,
  0x2030: 0x89, 0x0160: 0x8a, 0x2039: 0x8b, 0x0152: 0x8c, 0x017d: 0x8e, 0x2018: 0x91, 0x2019: 0x92, 0x201c: 0x93,
  0x201d: 0x94, 0x2022: 0x95, 0x2013: 0x96, 0x2014: 0x97, 0x02dc: 0x98, 0x2122: 0x99, 0x0161: 0x9a, 0x203a: 0x9b,
  0x0153: 0x9c, 0x017e: 0x9e, 0x0178: 0x9f,
};

function winAnsiCode(codePoint: number): number | null {
  if ((codePoint >= 0x20 && codePoint <= 0x7e) || (codePoint >= 0xa0 && codePoint <= 0xff)) return codePoint;
  return WIN_ANSI_HIGH[codePoint] ?? null;
}

/** What the Type1C embedding reads of an OpenType font: its CFF table and a few metrics. */
export interface OpenTypeCff {
  cff: Uint8Array;
  postscriptName: string;
  unitsPerEm: number;
  bbox: [number, number, number, number];
  ascent: number;
  descent: number;
  capHeight: number;
  advanceWidth: number;
  /** The glyph name for a code point, or null when the font has none. */
  glyphName(codePoint: number): string | null;
}

/** The bytes of one table of an OpenType file. */
export function sfntTable(font: Uint8Array, tag: string): Uint8Array {
  const view = new DataView(font.buffer, font.byteOffset, font.byteLength);
  const tables = view.getUint16(4);
  for (let i = 0; i < tables; i++) {
    const record = 12 + i * 16;
    const name = String.fromCharCode(font[record]!, font[record + 1]!, font[record + 2]!, font[record + 3]!);
    if (name === tag) return font.subarray(view.getUint32(record + 8), view.getUint32(record + 8) + view.getUint32(record + 12));
  }
  throw new Error(`the font has no ${tag.trim()} table`);
}

function toUnicodeMap(codes: ReadonlyMap<number, number>): string {
  const hex = (n: number, digits: number) => n.toString(16).toUpperCase().padStart(digits, '0');
  const entries = [...codes].map(([code, codePoint]) => `<${hex(code, 2)}> <${hex(codePoint, 4)}>`);
  return [
    '/CIDInit /ProcSet findresource begin',
    '12 dict begin',
    'begincmap',
    '/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def',
    '/CMapName /Adobe-Identity-UCS def',
    '/CMapType 2 def',
    '1 begincodespacerange',
    '<00> <FF>',
    'endcodespacerange',
    `${entries.length} beginbfchar`,
    ...entries,
    'endbfchar',
    'endcmap',
    'CMapName currentdict /CMap defineresource pop',
    'end',
    'end',
  ].join('\n');
}

/** Embeds a name-keyed CFF font whole as a simple Type1C font over the Windows Latin codes it has glyphs for. */
export function embedType1C(pdf: PDFDocument, font: OpenTypeCff): PdfFace {
  const context = pdf.context;
  const scale = 1000 / font.unitsPerEm;
  const codes = new Map<number, number>();
  const names = new Map<number, string>();
  for (let codePoint = 0x20; codePoint <= 0x2122; codePoint++) {
    const code = winAnsiCode(codePoint);
    const name = code === null ? null : font.glyphName(codePoint);
    if (code === null || name === null) continue;
    codes.set(code, codePoint);
    names.set(code, name);
  }
  const sorted = [...names.keys()].sort((a, b) => a - b);
  const differences: Array<number | PDFName> = [];
  for (const code of sorted) differences.push(code, PDFName.of(names.get(code)!));
  const width = Math.round(font.advanceWidth * scale);
  const fontFile = context.flateStream(font.cff, { Subtype: 'Type1C' });
  const baseName = font.postscriptName.replace(/[^A-Za-z0-9-]/g, '');
  const descriptor = context.obj({
    Type: 'FontDescriptor',
    FontName: baseName,
    // fixed pitch (1) and within the standard Latin set (32)
    Flags: 33,
    FontBBox: font.bbox.map((value) => Math.round(value * scale)),
    ItalicAngle: 0,
    Ascent: Math.round(font.ascent * scale),
    Descent: Math.round(font.descent * scale),
    CapHeight: Math.round(font.capHeight * scale),
    StemV: 80,
    FontFile3: context.register(fontFile),
  });
  const dictionary = context.obj({
    Type: 'Font',
    Subtype: 'Type1',
    BaseFont: baseName,
    FirstChar: 32,
    LastChar: 255,
    Widths: Array.from({ length: 224 }, () => width),
    Encoding: context.obj({ Type: 'Encoding', BaseEncoding: 'WinAnsiEncoding', Differences: differences }),
    FontDescriptor: context.register(descriptor),
    ToUnicode: context.register(context.flateStream(toUnicodeMap(codes))),
  });
  const byCodePoint = new Map([...codes].map(([code, codePoint]) => [codePoint, code]));
  return {
    ref: context.register(dictionary),
    name: baseName,
    covers: (char) => byCodePoint.has(char.codePointAt(0)!),
    hex: (text) => {
      let hex = '';
      for (const char of text) hex += (byCodePoint.get(char.codePointAt(0)!) ?? 0x20).toString(16).padStart(2, '0');
      return hex;
    },
  };
}
