// The ink on the paper as one bitmap. The glyph boxes stay in the document, laid out where
// they stand and read by whoever asks about the sheet, but they are not painted: painting a
// sheet of separate text elements costs the painter in proportion to the sheet, and a moving
// paper is painted again on every frame of its motion where the platform cannot move it as a
// layer. A strike draws its glyph into the bitmap once; a frame then shows the sheet as one
// image, whatever it holds.
import type { Strike } from '../core';
import { glyphOrigin, glyphOpacity, glyphWeight, type GlyphMetrics } from './geometry';

/** How a glyph is inked, read from the glyph style sheet: a kind of strike paints alike. */
interface InkStyle {
  fill: string;
  shadow: { color: string; x: number; y: number; blur: number } | null;
}

/** A computed text shadow, "<color> <x> <y> <blur>" with lengths in px. */
function readShadow(text: string): InkStyle['shadow'] {
  const match = /^(rgba?\([^)]*\)|#[0-9a-f]+|\w+)\s+(-?[\d.]+)px\s+(-?[\d.]+)px\s+(-?[\d.]+)px/i.exec(text.trim());
  if (!match) return null;
  const [, color, x, y, blur] = match;
  return { color: color!, x: Number(x), y: Number(y), blur: Number(blur) };
}

export class InkCanvas {
  readonly canvas: HTMLCanvasElement;
  private context: CanvasRenderingContext2D | null = null;
  private font = '15px monospace';
  private letterSpacing = '0px';
  private scale = 1;
  private readonly styles = new Map<string, InkStyle>();

  constructor(canvas: HTMLCanvasElement) {
    this.canvas = canvas;
  }

  /** Takes the face and spacing from a laid-out glyph probe; the kinds of ink are read again. */
  takeFace(probe: Element): void {
    const style = getComputedStyle(probe);
    this.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    this.letterSpacing = style.letterSpacing === 'normal' ? '0px' : style.letterSpacing;
    this.styles.clear();
    this.context = null;
  }

  /** Sizes the bitmap to the paper (in CSS px) at the screen's pixel density, which empties it. */
  resize(width: number, height: number): void {
    this.scale = Math.max(1, globalThis.devicePixelRatio || 1);
    this.canvas.width = Math.ceil(width * this.scale);
    this.canvas.height = Math.ceil(height * this.scale);
    this.canvas.style.width = `${width}px`;
    this.canvas.style.height = `${height}px`;
    this.context = null;
  }

  clear(): void {
    this.context = null;
    this.canvas.getContext('2d')?.clearRect(0, 0, this.canvas.width, this.canvas.height);
  }

  /** Draws one strike in its cell of the row whose top is `rowTop`, over everything drawn before. */
  draw(box: SVGTextElement, col: number, rowTop: number, strike: Strike, metrics: GlyphMetrics): void {
    const ctx = this.prepare();
    if (!ctx) return;
    const ink = this.inkFor(box, strike);
    const origin = glyphOrigin(col, strike, metrics);
    ctx.save();
    ctx.translate(origin.x, rowTop + origin.y);
    if (strike.rot !== 0) ctx.rotate((strike.rot * Math.PI) / 180);
    ctx.globalAlpha = glyphOpacity(strike.opacity);
    ctx.fillStyle = ink.fill;
    if (ink.shadow) {
      ctx.shadowColor = ink.shadow.color;
      ctx.shadowOffsetX = ink.shadow.x * this.scale;
      ctx.shadowOffsetY = ink.shadow.y * this.scale;
      ctx.shadowBlur = ink.shadow.blur * this.scale;
    }
    ctx.fillText(strike.char, 0, 0);
    ctx.restore();
  }

  private prepare(): CanvasRenderingContext2D | null {
    if (this.context) return this.context;
    const ctx = this.canvas.getContext('2d');
    if (!ctx) return null;
    ctx.setTransform(this.scale, 0, 0, this.scale, 0, 0);
    ctx.font = this.font;
    ctx.textAlign = 'left';
    ctx.textBaseline = 'alphabetic';
    const spaced = ctx as CanvasRenderingContext2D & { letterSpacing?: string; fontKerning?: string };
    if ('letterSpacing' in spaced) spaced.letterSpacing = this.letterSpacing;
    if ('fontKerning' in spaced) spaced.fontKerning = 'none';
    this.context = ctx;
    return ctx;
  }

  /** The fill and shadow of this kind of strike, read once from the glyph box's own style. */
  private inkFor(box: SVGTextElement, strike: Strike): InkStyle {
    const kind = `${strike.color}/${glyphWeight(strike.weight)}`;
    let ink = this.styles.get(kind);
    if (!ink) {
      const style = getComputedStyle(box);
      ink = { fill: style.color, shadow: style.textShadow === 'none' ? null : readShadow(style.textShadow) };
      this.styles.set(kind, ink);
    }
    return ink;
  }
}
