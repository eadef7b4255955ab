// The fine grain of the desk and of the paper, made once at build time as small palette PNGs
// instead of SVG turbulence filters in the style sheet: a web view renders an SVG background
// afresh every time it paints it, filter and all, and the machine repaints the paper on every
// frame of the carriage's motion. The noise is the turbulence of SVG filters (fractal noise,
// the reference algorithm with its seeded lattice) put through the same colour matrix, so the
// pictures are the ones the filters drew.
import { pngFile } from './png.mjs';

const B_SIZE = 0x100;
const B_MASK = 0xff;
const PERLIN_N = 0x1000;
const RAND_M = 2147483647;
const RAND_A = 16807;
const RAND_Q = 127773;
const RAND_R = 2836;

function setupSeed(seed) {
  let s = seed;
  if (s <= 0) s = -(s % (RAND_M - 1)) + 1;
  if (s > RAND_M - 1) s = RAND_M - 1;
  return s;
}

function nextRandom(seed) {
  let result = RAND_A * (seed % RAND_Q) - RAND_R * Math.trunc(seed / RAND_Q);
  if (result <= 0) result += RAND_M;
  return result;
}

/** The lattice and gradients of the turbulence for one seed. */
function lattice(seed) {
  const selector = new Int32Array(B_SIZE + B_SIZE + 2);
  const gradient = Array.from({ length: 4 }, () => new Float64Array((B_SIZE + B_SIZE + 2) * 2));
  let s = setupSeed(seed);
  let i;
  for (let k = 0; k < 4; k++) {
    for (i = 0; i < B_SIZE; i++) {
      selector[i] = i;
      for (let j = 0; j < 2; j++) {
        s = nextRandom(s);
        gradient[k][i * 2 + j] = ((s % (B_SIZE + B_SIZE)) - B_SIZE) / B_SIZE;
      }
      const length = Math.hypot(gradient[k][i * 2], gradient[k][i * 2 + 1]);
      gradient[k][i * 2] /= length;
      gradient[k][i * 2 + 1] /= length;
    }
  }
  while (--i) {
    const k = selector[i];
    s = nextRandom(s);
    const j = s % B_SIZE;
    selector[i] = selector[j];
    selector[j] = k;
  }
  for (i = 0; i < B_SIZE + 2; i++) {
    selector[B_SIZE + i] = selector[i];
    for (let k = 0; k < 4; k++) {
      gradient[k][(B_SIZE + i) * 2] = gradient[k][i * 2];
      gradient[k][(B_SIZE + i) * 2 + 1] = gradient[k][i * 2 + 1];
    }
  }
  return { selector, gradient };
}

const sCurve = (t) => t * t * (3 - 2 * t);
const lerp = (t, a, b) => a + t * (b - a);

function noise2(table, channel, x, y, stitch) {
  let t = x + PERLIN_N;
  let bx0 = Math.trunc(t) & B_MASK;
  let bx1 = (bx0 + 1) & B_MASK;
  const rx0 = t - Math.trunc(t);
  const rx1 = rx0 - 1;
  t = y + PERLIN_N;
  let by0 = Math.trunc(t) & B_MASK;
  let by1 = (by0 + 1) & B_MASK;
  const ry0 = t - Math.trunc(t);
  const ry1 = ry0 - 1;
  if (stitch) {
    if (bx0 >= stitch.wrapX) bx0 -= stitch.width;
    if (bx1 >= stitch.wrapX) bx1 -= stitch.width;
    if (by0 >= stitch.wrapY) by0 -= stitch.height;
    if (by1 >= stitch.wrapY) by1 -= stitch.height;
  }
  bx0 &= B_MASK;
  bx1 &= B_MASK;
  by0 &= B_MASK;
  by1 &= B_MASK;
  const { selector, gradient } = table;
  const g = gradient[channel];
  const i = selector[bx0];
  const j = selector[bx1];
  const b00 = selector[i + by0];
  const b10 = selector[j + by0];
  const b01 = selector[i + by1];
  const b11 = selector[j + by1];
  const sx = sCurve(rx0);
  const sy = sCurve(ry0);
  const a = lerp(sx, rx0 * g[b00 * 2] + ry0 * g[b00 * 2 + 1], rx1 * g[b10 * 2] + ry0 * g[b10 * 2 + 1]);
  const b = lerp(sx, rx0 * g[b01 * 2] + ry1 * g[b01 * 2 + 1], rx1 * g[b11 * 2] + ry1 * g[b11 * 2 + 1]);
  return lerp(sy, a, b);
}

/**
 * Fractal noise of one channel at a point, in [0, 1] as a filter writes it. `tile` is the
 * primitive's region, used only when stitching.
 */
export function fractalNoise(table, channel, px, py, { baseFrequency, octaves, stitchTile = null }) {
  let fx = baseFrequency;
  let fy = baseFrequency;
  let stitch = null;
  if (stitchTile) {
    const adjust = (f, size) => {
      const lo = Math.floor(size * f) / size;
      const hi = Math.ceil(size * f) / size;
      return f / lo < hi / f ? lo : hi;
    };
    fx = adjust(fx, stitchTile.width);
    fy = adjust(fy, stitchTile.height);
    const width = Math.trunc(stitchTile.width * fx + 0.5);
    const height = Math.trunc(stitchTile.height * fy + 0.5);
    stitch = {
      width,
      height,
      wrapX: Math.trunc(stitchTile.x * fx + PERLIN_N + width),
      wrapY: Math.trunc(stitchTile.y * fy + PERLIN_N + height),
    };
  }
  let sum = 0;
  let x = px * fx;
  let y = py * fy;
  let ratio = 1;
  for (let octave = 0; octave < octaves; octave++) {
    sum += noise2(table, channel, x, y, stitch) / ratio;
    x *= 2;
    y *= 2;
    ratio *= 2;
    if (stitch) {
      stitch.width *= 2;
      stitch.wrapX = 2 * stitch.wrapX - PERLIN_N;
      stitch.height *= 2;
      stitch.wrapY = 2 * stitch.wrapY - PERLIN_N;
    }
  }
  return Math.min(1, Math.max(0, (sum + 1) / 2));
}

/** A channel value of the filters' linear-light space as the sRGB byte the screen shows. */
function linearToSrgbByte(value) {
  const v = value <= 0.0031308 ? 12.92 * value : 1.055 * value ** (1 / 2.4) - 0.055;
  return Math.round(Math.min(1, Math.max(0, v)) * 255);
}

/** A palette PNG of one colour at per-pixel alpha levels (bytes 0 to 255). */
export function onePaintPng(width, height, rgb, alphaAt) {
  const levels = new Map();
  const indices = Buffer.alloc((width + 1) * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const alpha = alphaAt(x, y);
      let index = levels.get(alpha);
      if (index === undefined) {
        index = levels.size;
        levels.set(alpha, index);
      }
      indices[y * (width + 1) + 1 + x] = index;
    }
  }
  if (levels.size > 256) throw new Error('more alpha levels than a palette holds');
  const palette = Buffer.alloc(levels.size * 3);
  const transparency = Buffer.alloc(levels.size);
  for (const [alpha, index] of levels) {
    palette.set(rgb, index * 3);
    transparency[index] = alpha;
  }
  return pngFile(width, height, 3, indices, { PLTE: palette, tRNS: transparency });
}

/**
 * One grain tile: a square `size` of fractal noise whose alpha channel, scaled by `alpha`,
 * carries a single linear-light colour, as a colour matrix of four zero columns and the
 * constants would make it. The filter region is the rect's box grown by 10 % on each side.
 */
export function grainTile({ size, baseFrequency, octaves, seed, stitch, linearRgb, alpha }) {
  const table = lattice(seed);
  const margin = size * 0.1;
  const stitchTile = stitch ? { x: -margin, y: -margin, width: size + 2 * margin, height: size + 2 * margin } : null;
  const rgb = linearRgb.map(linearToSrgbByte);
  return onePaintPng(size, size, rgb, (x, y) => Math.round(alpha * fractalNoise(table, 3, x, y, { baseFrequency, octaves, stitchTile }) * 255));
}

/** The desk's and the paper's grain, as the style sheet's custom properties. */
export function grainStyles() {
  const desk = grainTile({ size: 220, baseFrequency: 0.9, octaves: 2, seed: 0, stitch: true, linearRgb: [0.16, 0.13, 0.1], alpha: 0.55 * 0.35 });
  const paper = grainTile({ size: 260, baseFrequency: 0.75, octaves: 3, seed: 3, stitch: false, linearRgb: [0.45, 0.38, 0.27], alpha: 0.09 });
  const url = (png) => `url("data:image/png;base64,${png.toString('base64')}")`;
  return `:root {\n  --desk-grain: ${url(desk)};\n  --paper-grain: ${url(paper)};\n}\n`;
}
