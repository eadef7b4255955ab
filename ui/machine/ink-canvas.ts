// The ink on the paper as one bitmap. The glyph boxes stay in the document, laid out where
// they stand and read by whoever asks about the sheet, but they are not painted: painting a
// sheet of separate text elements costs the painter in proportion to the sheet, and a moving
// paper is painted again on every frame of its motion where the platform cannot move it as a
// layer. A strike draws its glyph into the bitmap once; a frame then shows the sheet as a few
// images, whatever it holds. The bitmap is cut into bands of a few lines, so that a strike
// changes a small picture rather than one as large as the sheet.
// The bands carry the paper's face under the ink (its colour, grain and edge shading), so
// that a frame of the moving paper paints the bands alone: a repeated grain picture under
// them was the dearest part of such a frame for a painter without a compositor.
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

/** Lines per band of the bitmap. */
const BAND_LINES = 4;
/** How far a glyph may reach above or below its line box's top, jitter and shadow included. */
const GLYPH_REACH_PX = 32;

interface Band {
  top: number;
  height: number;
  canvas: HTMLCanvasElement;
  context: CanvasRenderingContext2D | null;
}

/** The paper's face: its colour and a tile of grain repeated over it. */
export interface PaperFace {
  colour: string;
  grain: CanvasImageSource | null;
}

/** The darkening at the sheet's left and right edges, in fractions of its width. */
const EDGE_SHADE = '#0000000a';
const EDGE_WIDTH = 0.03;

export class InkCanvas {
  readonly element: HTMLElement;
  private bands: Band[] = [];
  private width = 0;
  private font = '15px monospace';
  private letterSpacing = '0px';
  private scale = 1;
  private readonly styles = new Map<string, InkStyle>();
  private paper: PaperFace = { colour: '#f2ead8', grain: null };
  private grain: CanvasPattern | null = null;

  constructor(element: HTMLElement) {
    this.element = element;
  }

  /** The paper the bands are painted with from the next `clear` on. */
  setPaperFace(paper: PaperFace): void {
    this.paper = paper;
    this.grain = null;
  }

  /** Takes the face and spacing from a laid-out glyph probe; the kinds of ink are read again. */
  takeFace(probe: Element): void {
    const style = getComputedStyle(probe);
    this.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    this.letterSpacing = style.letterSpacing === 'normal' ? '0px' : style.letterSpacing;
    this.styles.clear();
    for (const band of this.bands) band.context = null;
  }

  /** Sizes the bitmap to the paper (in CSS px, bands of `lineHeight` lines) at the screen's pixel density, which empties it. */
  resize(width: number, height: number, lineHeight: number): void {
    this.scale = Math.max(1, globalThis.devicePixelRatio || 1);
    const bandHeight = BAND_LINES * lineHeight;
    this.width = width;
    this.bands = [];
    for (let top = 0; top < height; top += bandHeight) {
      const canvas = document.createElement('canvas');
      const bandPx = Math.min(bandHeight, height - top);
      canvas.width = Math.ceil(width * this.scale);
      canvas.height = Math.ceil(bandPx * this.scale);
      // Shown at exactly its own pixels, so that a frame copies it rather than scaling it by
      // a fraction of a pixel; the layer clips the part beyond the sheet.
      canvas.style.cssText = `top:${top}px;width:${canvas.width / this.scale}px;height:${canvas.height / this.scale}px`;
      this.bands.push({ top, height: bandPx, canvas, context: null });
    }
    this.element.replaceChildren(...this.bands.map((band) => band.canvas));
    this.clear();
  }

  /** Every band back to the bare paper. */
  clear(): void {
    for (const band of this.bands) {
      band.context = null;
      const ctx = this.prepare(band);
      if (ctx) this.paintPaper(ctx, band);
    }
  }

  private paintPaper(ctx: CanvasRenderingContext2D, band: Band): void {
    const width = band.canvas.width / this.scale;
    const height = band.canvas.height / this.scale;
    ctx.save();
    ctx.fillStyle = this.paper.colour;
    ctx.fillRect(0, 0, width, height);
    const grain = this.grainPattern(ctx);
    if (grain) {
      // one grain over the whole sheet, whichever band shows it
      grain.setTransform(new DOMMatrix([1, 0, 0, 1, 0, -band.top]));
      ctx.fillStyle = grain;
      ctx.fillRect(0, 0, width, height);
    }
    const edges = ctx.createLinearGradient(0, 0, this.width, 0);
    edges.addColorStop(0, EDGE_SHADE);
    edges.addColorStop(EDGE_WIDTH, 'transparent');
    edges.addColorStop(1 - EDGE_WIDTH, 'transparent');
    edges.addColorStop(1, EDGE_SHADE);
    ctx.fillStyle = edges;
    ctx.fillRect(0, 0, width, height);
    ctx.restore();
  }

  private grainPattern(ctx: CanvasRenderingContext2D): CanvasPattern | null {
    if (!this.grain && this.paper.grain) this.grain = ctx.createPattern(this.paper.grain, 'repeat');
    return this.grain;
  }

  /** Draws one strike in its cell of the row whose top is `rowTop`, over everything drawn before. */
  draw(box: SVGTextElement, col: number, rowTop: number, strike: Strike, metrics: GlyphMetrics): void {
    const ink = this.inkFor(box, strike);
    const origin = glyphOrigin(col, strike, metrics);
    for (const band of this.bands) {
      // A glyph near the edge of a band is drawn into both bands it reaches.
      if (rowTop - GLYPH_REACH_PX >= band.top + band.height || rowTop + GLYPH_REACH_PX <= band.top) continue;
      const ctx = this.prepare(band);
      if (!ctx) continue;
      const y = rowTop - band.top + origin.y;
      const shadow = ink.shadow;
      ctx.globalAlpha = glyphOpacity(strike.opacity);
      // A sharp shadow is the glyph drawn once more, offset and in the shadow's colour: the
      // canvas's own shadows go through a blur pass even at no blur.
      if (shadow && shadow.blur === 0) this.glyphAt(ctx, strike, origin.x + shadow.x, y + shadow.y, shadow.color);
      if (shadow && shadow.blur > 0) {
        ctx.shadowColor = shadow.color;
        ctx.shadowOffsetX = shadow.x * this.scale;
        ctx.shadowOffsetY = shadow.y * this.scale;
        ctx.shadowBlur = shadow.blur * this.scale;
      }
      this.glyphAt(ctx, strike, origin.x, y, ink.fill);
      ctx.shadowColor = 'transparent';
      ctx.globalAlpha = 1;
    }
  }

  /** The strike's character with its origin at (x, y), turned by its rotation about that point. */
  private glyphAt(ctx: CanvasRenderingContext2D, strike: Strike, x: number, y: number, fill: string): void {
    ctx.save();
    ctx.translate(x, y);
    if (strike.rot !== 0) ctx.rotate((strike.rot * Math.PI) / 180);
    ctx.fillStyle = fill;
    ctx.fillText(strike.char, 0, 0);
    ctx.restore();
  }

  private prepare(band: Band): CanvasRenderingContext2D | null {
    if (band.context) return band.context;
    const ctx = band.canvas.getContext('2d');
    if (!ctx) return null;
    ctx.setTransform(this.scale, 0, 0, this.scale, 0, 0);
    ctx.font = this.font;
    ctx.textAlign = 'left';
    ctx.textBaseline = 'alphabetic';
    const spaced = ctx as CanvasRenderingContext2D & { letterSpacing?: string; fontKerning?: string };
    if ('letterSpacing' in spaced) spaced.letterSpacing = this.letterSpacing;
    if ('fontKerning' in spaced) spaced.fontKerning = 'none';
    band.context = ctx;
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
