// One glyph box per strike, as SVG text in a strip per row: the sheet as the document holds it,
// laid out where each strike stands and read by whoever asks about the sheet. The boxes are not
// painted (the ink canvas draws each strike once); their style is what that drawing takes.
import type { Strike } from '../core';
import { GLYPH_LINE_BOX_PX, fixed3, glyphAnchor, glyphOpacity, glyphWeight, type GlyphMetrics } from './geometry';

const SVG_NS = 'http://www.w3.org/2000/svg';

export function makeGlyphBox(row: number, col: number, strike: Strike, metrics: GlyphMetrics): SVGTextElement {
  const box = document.createElementNS(SVG_NS, 'text');
  box.setAttribute('class', 'glyph');
  box.textContent = strike.char;
  const anchor = glyphAnchor(col, strike, metrics);
  box.setAttribute('x', fixed3(anchor.x, ''));
  box.setAttribute('y', fixed3(anchor.y, ''));
  if (strike.rot !== 0) box.setAttribute('rotate', fixed3(strike.rot, ''));
  // The jitter and the ink are kept on the box as the strike made them, for whoever reads the
  // sheet off the screen. As attributes rather than an inline style: a style of its own on
  // each of a few thousand boxes costs the page megabytes, and the boxes are not painted.
  box.dataset.dx = fixed3(strike.dx, 'px');
  box.dataset.dy = fixed3(strike.dy, 'px');
  box.dataset.rot = fixed3(strike.rot, 'deg');
  box.dataset.opacity = String(glyphOpacity(strike.opacity));
  box.dataset.color = strike.color;
  box.dataset.weight = glyphWeight(strike.weight);
  box.dataset.row = String(row);
  box.dataset.col = String(col);
  return box;
}

/** The strip a row's glyphs are drawn in: as wide as the paper, its top at the row's top. */
export function makeRowStrip(row: number, paperWidth: number, lineHeight: number): SVGSVGElement {
  const strip = document.createElementNS(SVG_NS, 'svg');
  strip.setAttribute('class', 'paper-row');
  strip.setAttribute('width', String(paperWidth));
  strip.setAttribute('height', String(lineHeight));
  strip.style.top = `${row * lineHeight}px`;
  strip.dataset.row = String(row);
  return strip;
}

/**
 * A box in the glyph style laid out as text, for measuring the face: its width is the cell,
 * and two empty markers on either side of the character show the advance and the baseline.
 */
export function makeMeasureProbe(char: string): { probe: HTMLSpanElement; read: () => { width: number; baseline: number; advance: number } } {
  const probe = document.createElement('span');
  probe.className = 'glyph-probe';
  const before = document.createElement('span');
  const after = document.createElement('span');
  before.className = after.className = 'glyph-probe__mark';
  probe.append(before, document.createTextNode(char), after);
  return {
    probe,
    read: () => {
      const width = Number.parseFloat(getComputedStyle(probe).width);
      // Screen rectangles carry the machine's zoom; the computed width does not, and gives the scale.
      const box = probe.getBoundingClientRect();
      const scale = width > 0 && box.width > 0 ? box.width / width : 1;
      const start = before.getBoundingClientRect();
      const end = after.getBoundingClientRect();
      return { width, baseline: (start.bottom - box.top) / scale, advance: (end.left - start.left) / scale };
    },
  };
}

export const DEFAULT_GLYPH_METRICS = { baseline: GLYPH_LINE_BOX_PX * 0.7, advance: 9 } as const;
