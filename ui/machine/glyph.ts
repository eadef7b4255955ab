// One glyph box per strike. Boxes are plain positioned elements: the browser keeps
// thousands of them cheaply, and a new strike costs one append and one small layout.
import type { Strike } from '../core';
import { fixed3, glyphOpacity, glyphWeight } from './geometry';

export function makeGlyphBox(row: number, col: number, strike: Strike, charWidth: number, lineHeight: number): HTMLSpanElement {
  const box = document.createElement('span');
  box.className = 'glyph';
  box.textContent = strike.char;
  // One style write per box keeps typing to a single style invalidation.
  box.style.cssText =
    `left:${col * charWidth}px;top:${row * lineHeight}px;` +
    `--dx:${fixed3(strike.dx, 'px')};--dy:${fixed3(strike.dy, 'px')};--rot:${fixed3(strike.rot, 'deg')};` +
    `opacity:${glyphOpacity(strike.opacity)}`;
  box.dataset.color = strike.color;
  box.dataset.weight = glyphWeight(strike.weight);
  box.dataset.row = String(row);
  box.dataset.col = String(col);
  return box;
}
