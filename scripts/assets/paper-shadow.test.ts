import { describe, expect, it } from 'vitest';
import { paperShadowAlpha as alpha, SHADOW_IN, SHADOW_OUT, SHADOW_PICTURE_SIZE as size } from './paper-shadow.mjs';

const slice = SHADOW_OUT + SHADOW_IN;

describe("the paper's shadow picture", () => {
  it('is the same all along the stretched middle of each edge, so stretching it shows no seam', () => {
    for (let depth = 0; depth < slice; depth++) {
      const across = [slice, size - slice - 1];
      expect(across.map((x) => alpha(x, depth)), `top, ${depth} px in`).toEqual(across.map(() => alpha(slice, depth)));
      expect(across.map((x) => alpha(x, size - 1 - depth)), `bottom, ${depth} px in`).toEqual(across.map(() => alpha(slice, size - 1 - depth)));
      expect(across.map((y) => alpha(depth, y)), `left, ${depth} px in`).toEqual(across.map(() => alpha(depth, slice)));
    }
  });

  it('is clear under the sheet and far from it, darkest just below its bottom edge', () => {
    expect(alpha(size / 2, size / 2)).toBe(0);
    expect(alpha(0, 0)).toBe(0);
    const below = alpha(size / 2, size - SHADOW_OUT);
    expect(below).toBeGreaterThan(alpha(size / 2, SHADOW_OUT - 1));
    expect(below).toBeGreaterThan(60);
    expect(below).toBeLessThan(110);
  });
});
