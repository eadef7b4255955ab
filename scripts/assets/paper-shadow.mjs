// The paper's shadow on the desk, made once at build time as a picture the style sheet
// lays round the sheet (a nine-part border image). Drawn by the page as a CSS box shadow,
// the blur is computed afresh every time the paper is painted, and where the platform
// cannot move the paper as a layer it is painted at every step of the carriage: a third
// of each frame in software rendering. The picture is the same shadows, computed exactly:
// a blurred box shadow is the box convolved with a Gaussian whose sigma is half the blur.
import { onePaintPng } from './grain.mjs';

/** How far the shadow reaches out of the sheet, and how far its picture runs in under it. */
export const SHADOW_OUT = 72;
export const SHADOW_IN = 72;
/** The middle of the picture that is stretched along the sheet's edges. */
const MIDDLE = 16;

/** The shadows of the paper, as the style sheet once gave them: y offset, blur, spread, alpha. */
const SHADOWS = [
  { y: 0, blur: 0, spread: 0.5, alpha: 0x14 / 255 },
  { y: 14, blur: 36, spread: 0, alpha: 0x4d / 255 },
  { y: 2, blur: 6, spread: 0, alpha: 0x33 / 255 },
];

/** The error function (Abramowitz and Stegun 7.1.26), enough for eight-bit alpha. */
function erf(x) {
  const sign = Math.sign(x);
  const t = 1 / (1 + 0.3275911 * Math.abs(x));
  const y = 1 - ((((1.061405429 * t - 1.453152027) * t + 1.421413741) * t - 0.284496736) * t + 0.254829592) * t * Math.exp(-x * x);
  return sign * y;
}

/** The share of a pixel [p, p + 1) covered by the interval [from, to] blurred with sigma (a sharp edge when sigma is 0). */
function coverage(p, from, to, sigma) {
  if (sigma === 0) return Math.max(0, Math.min(p + 1, to) - Math.max(p, from));
  // the blurred interval at the pixel's centre
  const c = p + 0.5;
  return 0.5 * (erf((to - c) / (sigma * Math.SQRT2)) - erf((from - c) / (sigma * Math.SQRT2)));
}

/** The picture's side: two slices and the stretched middle. */
export const SHADOW_PICTURE_SIZE = 2 * (SHADOW_OUT + SHADOW_IN) + MIDDLE;

/** The picture's alpha (0–255) at a pixel: a box standing for the sheet with the shadows round it, and nothing where the sheet lies. */
export function paperShadowAlpha(x, y) {
  const size = SHADOW_PICTURE_SIZE;
  const box = { left: SHADOW_OUT, top: SHADOW_OUT, right: size - SHADOW_OUT, bottom: size - SHADOW_OUT };
  const inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
  if (inside) return 0;
  let clear = 1;
  for (const shadow of SHADOWS) {
    const sigma = shadow.blur / 2;
    const cx = coverage(x, box.left - shadow.spread, box.right + shadow.spread, sigma);
    const cy = coverage(y, box.top + shadow.y - shadow.spread, box.bottom + shadow.y + shadow.spread, sigma);
    clear *= 1 - shadow.alpha * cx * cy;
  }
  return Math.round((1 - clear) * 255);
}

export function paperShadowPng() {
  return onePaintPng(SHADOW_PICTURE_SIZE, SHADOW_PICTURE_SIZE, [0, 0, 0], paperShadowAlpha);
}

/** The picture and its measures, as the style sheet's custom properties. */
export function paperShadowStyles() {
  const url = `url("data:image/png;base64,${paperShadowPng().toString('base64')}")`;
  return `:root {\n  --paper-shadow: ${url};\n  --paper-shadow-out: ${SHADOW_OUT}px;\n  --paper-shadow-slice: ${SHADOW_OUT + SHADOW_IN};\n}\n`;
}
