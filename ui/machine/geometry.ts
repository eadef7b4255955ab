// Page geometry shared by the machine, the snapshot and the bound reading view: the
// sheet keeps the A4 ratio on screen, so its row count follows from the measured
// cell width rather than from the paper's line pitch.

export const PAPER_WIDTH_MM = 210;
export const PAPER_HEIGHT_MM = 297;
export const CHAR_PITCH_MM = 2.54;
export const LINE_PITCH_MM = 4.23;
export const PAGE_COLUMNS = Math.floor(PAPER_WIDTH_MM / CHAR_PITCH_MM);
export const NOMINAL_ROWS = Math.floor(PAPER_HEIGHT_MM / LINE_PITCH_MM);
export const LINE_HEIGHT_PX = 31;
export const CHAR_WIDTH_FLOOR_PX = 11.6;
export const FALLBACK_CHAR_WIDTH_PX = 12;
export const MIN_PAGE_ROWS = 12;

/** The screen's print line sits this far below the top of the current row. */
export const PRINT_LINE_OFFSET_PX = 20;

export function pageRowsFor(charWidth: number, lineHeight: number): number {
  return Math.max(MIN_PAGE_ROWS, Math.floor((charWidth * PAGE_COLUMNS * PAPER_HEIGHT_MM) / PAPER_WIDTH_MM / lineHeight));
}

export interface PageMetrics {
  w: number;
  h: number;
  charWidth: number;
  lineHeight: number;
}

function positiveNumber(text: string, fallback: number): number {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) && value > 0 ? value : fallback;
}

/** The layout values the machine published last, for views that draw sheets at the same size. */
export function readPageMetrics(root: HTMLElement = document.documentElement): PageMetrics {
  const style = getComputedStyle(root);
  const charWidth = positiveNumber(style.getPropertyValue('--char-width'), FALLBACK_CHAR_WIDTH_PX);
  const lineHeight = positiveNumber(style.getPropertyValue('--line-height-px'), LINE_HEIGHT_PX);
  return { w: charWidth * PAGE_COLUMNS, h: pageRowsFor(charWidth, lineHeight) * lineHeight, charWidth, lineHeight };
}

/** Every strike shows between 0.9 and 1.0, so faint ink still reads as typed. */
export function glyphOpacity(inkOpacity: number): number {
  const clamped = Math.min(1, Math.max(0.28, inkOpacity));
  return 0.9 + (0.1 * (clamped - 0.28)) / 0.72;
}

export function glyphWeight(weight: number): 'heavy' | 'normal' {
  return weight > 0.85 ? 'heavy' : 'normal';
}

/** Translation of the paper that puts (row, col) at the print point. */
export function paperTarget(printX: number, printY: number, row: number, col: number, charWidth: number, lineHeight: number): { x: number; y: number } {
  return { x: printX - col * charWidth, y: printY - row * lineHeight - PRINT_LINE_OFFSET_PX };
}

export function printPointFor(width: number, height: number): { x: number; y: number } {
  return { x: 0.5 * width, y: 0.55 * height };
}

export function carriageOverhangFor(charWidth: number): number {
  return Math.max(56, 4 * charWidth);
}

/** The glyph's line box: the paper face at 15 px with a line factor of 1.45. */
export const GLYPH_FONT_PX = 15;
export const GLYPH_LINE_BOX_PX = GLYPH_FONT_PX * 1.45;

/** How a glyph sits in its cell, read from the paper font when the machine measures. */
export interface GlyphMetrics {
  charWidth: number;
  /** From the top of the line box to the baseline. */
  baseline: number;
  /** Advance of a character of the face, letter spacing included. */
  advance: number;
}

/**
 * Where a glyph's origin (the left end of its advance on the baseline) lands when the glyph is
 * drawn as the cell's box would put it: translated by (dx, dy), then turned by rot about the
 * centre of the box. The glyph turns about this point. The rows are drawn at their own top, so
 * y is from the row's top.
 */
export function glyphOrigin(col: number, strike: { dx: number; dy: number; rot: number }, metrics: GlyphMetrics): { x: number; y: number } {
  const centreX = (col + 0.5) * metrics.charWidth;
  const centreY = GLYPH_LINE_BOX_PX / 2;
  // The unturned origin, seen from the centre.
  const fromCentreX = -metrics.advance / 2;
  const fromCentreY = metrics.baseline - centreY;
  const angle = (strike.rot * Math.PI) / 180;
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  return { x: centreX + strike.dx + fromCentreX * cos - fromCentreY * sin, y: centreY + strike.dy + fromCentreX * sin + fromCentreY * cos };
}

/** Where to anchor the same glyph drawn centred: half an advance right of its origin. */
export function glyphAnchor(col: number, strike: { dx: number; dy: number; rot: number }, metrics: GlyphMetrics): { x: number; y: number } {
  const origin = glyphOrigin(col, strike, metrics);
  return { x: origin.x + metrics.advance / 2, y: origin.y };
}

/** Writes a number with three decimals and a unit, as the glyph boxes carry their offsets. */
export function fixed3(value: number, unit: string): string {
  return value.toFixed(3) + unit;
}
