// The typefaces a writer can put on the machine, and the font a single character is
// drawn with in each.

export interface Typeface {
  key: string;
  /** The CSS family of the typeface's font. */
  family: string;
  /** How the settings dialog offers it. */
  label: string;
}

export const TYPEFACES = [
  { key: 'courier-times', family: 'Typewriter Pica CYR', label: 'Pica + Times New Roman (Cyrillic)' },
  { key: 'courier-prime', family: 'Courier Prime', label: 'Pica 1947 (Courier Prime, Latin)' },
  { key: 'anonymous-pro', family: 'Anonymous Pro', label: 'Machine (Anonymous Pro)' },
  { key: 'pt-mono', family: 'PT Mono', label: 'PT Mono (first web build)' },
] as const satisfies readonly Typeface[];

export type TypefaceKey = (typeof TYPEFACES)[number]['key'];

export const DEFAULT_TYPEFACE: TypefaceKey = 'courier-times';

export function isTypefaceKey(value: unknown): value is TypefaceKey {
  return TYPEFACES.some((face) => face.key === value);
}

/** One Cyrillic character: U+0400 to U+052F (Cyrillic and its supplement). */
export function isCyrillic(text: string): boolean {
  if (text.length !== 1) return false;
  const code = text.charCodeAt(0);
  return code >= 0x0400 && code <= 0x052f;
}

const GLYPH_SIZE = '20px';

/** The canvas font for drawing `char` in the typeface at 20 px. */
export function typefaceFont(typeface: string, char: string): string {
  const face = TYPEFACES.find((candidate) => candidate.key === typeface);
  if (face === undefined || face.key === 'courier-times') {
    return isCyrillic(char)
      ? `${GLYPH_SIZE} "Times New Roman", "Tinos", Times, serif`
      : `${GLYPH_SIZE} "Courier Prime", Courier, monospace`;
  }
  return `${GLYPH_SIZE} "${face.family}", monospace`;
}

/** Publishes the typeface on the document root, where the paper's font rules pick it up. */
export function publishTypeface(root: Element, typeface: TypefaceKey): void {
  root.setAttribute('data-typeface', typeface);
}
