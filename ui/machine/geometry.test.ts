import { describe, expect, it } from 'vitest';
import { GLYPH_LINE_BOX_PX, glyphAnchor, pageRowsFor } from './geometry';
import { steppedZoom, roundZoom } from './zoom';

describe('pageRowsFor', () => {
  it.each([
    { charWidth: 11.6, lineHeight: 31, rows: 43 },
    { charWidth: 12, lineHeight: 31, rows: 44 },
    { charWidth: 14, lineHeight: 31, rows: 52 },
    { charWidth: 2, lineHeight: 31, rows: 12 },
    { charWidth: 11.6, lineHeight: 200, rows: 12 },
  ])('gives $rows rows for a $charWidth px cell and $lineHeight px lines', ({ charWidth, lineHeight, rows }) => {
    expect(pageRowsFor(charWidth, lineHeight)).toBe(rows);
  });
});

describe('zoom steps', () => {
  it('walks from 1 up to the upper bound and down to the lower bound', () => {
    const walk = (from: number, direction: 1 | -1, presses: number) => {
      const seen: number[] = [];
      let zoom = from;
      for (let i = 0; i < presses; i++) seen.push((zoom = roundZoom(steppedZoom(zoom, direction))));
      return seen;
    };
    expect(walk(1, 1, 7)).toEqual([1.08, 1.16, 1.24, 1.32, 1.4, 1.42, 1.42]);
    expect(walk(1, -1, 4)).toEqual([0.92, 0.84, 0.78, 0.78]);
  });
});

describe('glyphAnchor', () => {
  // A face whose origin lies 5 px left of and 5 px below the centre of the box.
  const metrics = { charWidth: 11.6, baseline: GLYPH_LINE_BOX_PX / 2 + 5, advance: 10 };
  const centreY = GLYPH_LINE_BOX_PX / 2;
  it.each([
    { name: 'a plain strike at its cell centre', col: 10, strike: { dx: 0, dy: 0, rot: 0 }, x: 121.8, y: centreY + 5 },
    { name: 'offsets moving the glyph', col: 0, strike: { dx: 0.5, dy: -0.25, rot: 0 }, x: 6.3, y: centreY + 4.75 },
    // Turned a quarter clockwise about the centre, the origin (−5, 5) goes to (−5, −5).
    { name: 'a turn about the centre of the box', col: 0, strike: { dx: 0, dy: 0, rot: 90 }, x: 5.8, y: centreY - 5 },
    // Turned a quarter back, the origin goes to (5, 5); the anchor stays half an advance right of it.
    { name: 'a turn after the offsets', col: 0, strike: { dx: 1, dy: 1, rot: -90 }, x: 16.8, y: centreY + 6 },
  ])('anchors $name', ({ col, strike, x, y }) => {
    const anchor = glyphAnchor(col, strike, metrics);
    expect(anchor.x).toBeCloseTo(x, 9);
    expect(anchor.y).toBeCloseTo(y, 9);
  });
});
