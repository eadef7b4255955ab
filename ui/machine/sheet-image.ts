// The sheet in the machine as a PNG: every strike painted with its own offsets,
// rotation, opacity and ribbon colour, at the screen's pitch but with the snapshot's
// own glyph size and inks.
import { typefaceFont, type PageGrid, type StrikeColor } from '../core';
import { PAGE_COLUMNS } from './geometry';

export const SheetImage = {
  lineHeight: 31,
  background: '#f2ead8',
  fileName: 'sheet.png',
} as const;

export const SHEET_IMAGE_INK: Readonly<Record<StrikeColor, string>> = {
  black: '#2a2622',
  red: '#8b1e1e',
  correction: '#f2ead8',
};

export function sheetImageSize(grid: Pick<PageGrid, 'rows'>, charWidth: number): { width: number; height: number } {
  return { width: Math.ceil(charWidth * PAGE_COLUMNS), height: Math.ceil(SheetImage.lineHeight * grid.rows) };
}

/** Paints the sheet onto a context already sized by `sheetImageSize`. */
export function paintSheet(context: CanvasRenderingContext2D, grid: PageGrid, charWidth: number, typeface: string): void {
  const { width, height } = sheetImageSize(grid, charWidth);
  context.fillStyle = SheetImage.background;
  context.fillRect(0, 0, width, height);
  context.textAlign = 'center';
  context.textBaseline = 'top';
  grid.forEachCell((row, col, strikes) => {
    for (const strike of strikes) {
      context.save();
      context.globalAlpha = strike.opacity;
      context.fillStyle = SHEET_IMAGE_INK[strike.color] ?? SHEET_IMAGE_INK.black;
      context.font = typefaceFont(typeface, strike.char);
      context.translate(col * charWidth + charWidth / 2 + strike.dx, row * SheetImage.lineHeight + strike.dy);
      context.rotate((strike.rot * Math.PI) / 180);
      context.fillText(strike.char, 0, 0);
      context.restore();
    }
  });
}

/** The fonts a sheet needs, so that a face the page has not used yet is loaded before painting. */
async function loadFonts(grid: PageGrid, typeface: string): Promise<void> {
  if (typeof document === 'undefined' || !document.fonts) return;
  const wanted = new Map<string, string>();
  grid.forEachCell((_row, _col, strikes) => {
    for (const strike of strikes) {
      const font = typefaceFont(typeface, strike.char);
      wanted.set(font, (wanted.get(font) ?? '') + strike.char);
    }
  });
  await Promise.all([...wanted].map(([font, chars]) => document.fonts.load(font, chars).catch(() => [])));
}

/** The PNG of the sheet, or null when the page offers no drawing surface or no encoder. */
export async function renderSheetPng(grid: PageGrid, charWidth: number, typeface: string): Promise<Blob | null> {
  const canvas = document.createElement('canvas');
  const { width, height } = sheetImageSize(grid, charWidth);
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) return null;
  await loadFonts(grid, typeface);
  paintSheet(context, grid, charWidth, typeface);
  return new Promise((resolve) => canvas.toBlob((blob) => resolve(blob && blob.size > 0 ? blob : null), 'image/png'));
}
