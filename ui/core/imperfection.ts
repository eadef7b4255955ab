// How hard a key was hit and where its type bar lands: the per-character imperfections
// of one machine are fixed by its seed, so a given letter always sits the same way.

export interface Jitter {
  dx: number;
  dy: number;
  rot: number;
}

const TWO_POW_32 = 4294967296;

/** The first output of the Mulberry32 generator for a state, scaled to [0, 1). */
export function mulberry32First(state: number): number {
  const t = (state + 0x6d2b79f5) >>> 0;
  let z = Math.imul(t ^ (t >>> 15), t | 1);
  z ^= z + Math.imul(z ^ (z >>> 7), z | 61);
  return ((z ^ (z >>> 14)) >>> 0) / TWO_POW_32;
}

/**
 * a × seed + b, computed exactly, truncated toward zero and reduced to an unsigned 32-bit
 * value. Seeds come from the settings unchecked, so they may be fractional or too large
 * for double arithmetic to stay exact; those take the exact (slower) road.
 */
export function generatorSeed(seed: number, a: number, b: number): number {
  if (!Number.isFinite(seed)) return 0;
  if (Number.isSafeInteger(seed)) {
    const value = seed * a + b;
    if (Number.isSafeInteger(value) && Math.abs(seed) * a < Number.MAX_SAFE_INTEGER) {
      return ((value % TWO_POW_32) + TWO_POW_32) % TWO_POW_32;
    }
  }
  const { numerator, denominator } = exactFraction(seed);
  const truncated = (numerator * BigInt(a) + BigInt(b) * denominator) / denominator;
  return Number(BigInt.asUintN(32, truncated));
}

function exactFraction(value: number): { numerator: bigint; denominator: bigint } {
  let scaled = value;
  let denominator = 1n;
  // Doubling a finite double is exact, and a fractional double becomes whole after at most 1074 doublings.
  while (!Number.isInteger(scaled)) {
    scaled *= 2;
    denominator *= 2n;
  }
  return { numerator: BigInt(scaled), denominator };
}

export function strikeJitter(seed: number, char: string): Jitter {
  const k = char.length === 0 ? 0 : (char.codePointAt(0) ?? 0);
  const u1 = mulberry32First(generatorSeed(seed, 997, k * 7919));
  const u2 = mulberry32First(generatorSeed(seed, 13, k * 17 + 3));
  const u3 = mulberry32First(generatorSeed(seed, 29, k * 31 + 7));
  return { dx: (u1 - 0.5) * 0.7, dy: (u2 - 0.5) * 0.9, rot: (u3 - 0.5) * 1.1 };
}

/** Strike weight from the typing rhythm: fast typing strikes lighter. */
export function rhythmWeight(now: number, last: number): number {
  if (last <= 0 || now <= 0) return 0.78;
  const gap = now - last;
  if (gap < 70) return 0.42;
  if (gap < 140) return 0.58;
  if (gap > 480) return 1;
  return 0.72;
}

export const CORRECTION_OPACITY = 0.92;
const MIN_INK = 0.28;

/** Ink density of a ribbon strike of this weight on a ribbon this worn. */
export function inkOpacity(weight: number, wear: number): number {
  return Math.max(MIN_INK, (0.55 + weight * 0.45) * (1 - wear * 0.7));
}
