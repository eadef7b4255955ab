// Building blocks for the machine noises: a seeded random source (the same build
// always yields the same bytes), a biquad filter, and the two kinds of event a
// typewriter makes: an impact (a filtered noise burst exciting damped resonances)
// and a sustained scrape (filtered noise under an envelope).

export const SAMPLE_RATE = 44100;

/** A seeded pseudo-random source giving numbers in [0, 1) (mulberry32). */
export function seededRandom(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** A stable 32-bit seed for a text (FNV-1a), so each sound has its own random stream. */
export function seedFor(text) {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i += 1) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return h;
}

/** Uniform number in [lo, hi) from a random source. */
export function between(random, lo, hi) {
  return lo + (hi - lo) * random();
}

/** An empty mono buffer of the given length in milliseconds. */
export function silence(durationMs) {
  return new Float64Array(Math.round((durationMs / 1000) * SAMPLE_RATE));
}

/**
 * Filters `input` in place with an RBJ biquad of the given kind
 * ('lowpass', 'highpass', 'bandpass') at frequency `hz` with quality `q`.
 */
export function biquad(input, kind, hz, q = Math.SQRT1_2) {
  const w = (2 * Math.PI * Math.min(hz, SAMPLE_RATE * 0.45)) / SAMPLE_RATE;
  const cos = Math.cos(w);
  const alpha = Math.sin(w) / (2 * q);
  let b0;
  let b1;
  let b2;
  if (kind === 'lowpass') {
    b0 = (1 - cos) / 2;
    b1 = 1 - cos;
    b2 = b0;
  } else if (kind === 'highpass') {
    b0 = (1 + cos) / 2;
    b1 = -(1 + cos);
    b2 = b0;
  } else if (kind === 'bandpass') {
    b0 = alpha;
    b1 = 0;
    b2 = -alpha;
  } else {
    throw new Error(`unknown filter kind ${kind}`);
  }
  const a0 = 1 + alpha;
  const a1 = -2 * cos;
  const a2 = 1 - alpha;
  let x1 = 0;
  let x2 = 0;
  let y1 = 0;
  let y2 = 0;
  for (let i = 0; i < input.length; i += 1) {
    const x = input[i];
    const y = (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    input[i] = y;
  }
  return input;
}

// A raised-cosine rise over the attack: a struck part needs a fraction of a
// millisecond to a few milliseconds to reach full swing, never zero (a click).
function attackGain(t, attack) {
  if (t >= attack) return 1;
  return 0.5 - 0.5 * Math.cos((Math.PI * t) / attack);
}

/**
 * Adds one impact at `atMs` into `out`:
 * - `noise`: { gain, tauMs, band: [lowHz, highHz] } a decaying noise burst band-limited to the contact's brightness;
 * - `modes`: [{ hz, tauMs, gain }] damped resonances of the struck parts, each with its own decay;
 * - `attackMs`: rise time shared by both.
 */
export function addImpact(out, random, atMs, { gain = 1, attackMs = 0.6, noise, modes = [] }) {
  const start = Math.round((atMs / 1000) * SAMPLE_RATE);
  const attack = attackMs / 1000;
  if (noise) {
    const length = Math.min(out.length - start, Math.round(noise.tauMs * 0.008 * SAMPLE_RATE));
    if (length > 0) {
      const burst = new Float64Array(length);
      const tau = noise.tauMs / 1000;
      for (let i = 0; i < length; i += 1) {
        const t = i / SAMPLE_RATE;
        burst[i] = (random() * 2 - 1) * attackGain(t, attack) * Math.exp(-t / tau);
      }
      const [low, high] = noise.band;
      if (low > 0) biquad(biquad(burst, 'highpass', low), 'highpass', low);
      if (high > 0) biquad(biquad(burst, 'lowpass', high), 'lowpass', high);
      for (let i = 0; i < length; i += 1) out[start + i] += gain * noise.gain * burst[i];
    }
  }
  for (const mode of modes) {
    const tau = mode.tauMs / 1000;
    const length = Math.min(out.length - start, Math.round(tau * 9 * SAMPLE_RATE));
    const phase = random() * 2 * Math.PI;
    const w = 2 * Math.PI * mode.hz;
    for (let i = 0; i < length; i += 1) {
      const t = i / SAMPLE_RATE;
      out[start + i] += gain * mode.gain * attackGain(t, attack) * Math.exp(-t / tau) * Math.sin(w * t + phase);
    }
  }
  return out;
}

/**
 * Adds a sustained scrape from `fromMs` to `toMs`: noise band-limited to `band`,
 * under a smooth swell and fade, with a slow flutter for an uneven surface.
 */
export function addScrape(out, random, fromMs, toMs, { gain, band, flutterHz = 0, flutterDepth = 0 }) {
  const start = Math.round((fromMs / 1000) * SAMPLE_RATE);
  const end = Math.min(out.length, Math.round((toMs / 1000) * SAMPLE_RATE));
  const length = end - start;
  if (length <= 0) return out;
  const part = new Float64Array(length);
  for (let i = 0; i < length; i += 1) part[i] = random() * 2 - 1;
  const [low, high] = band;
  biquad(biquad(part, 'highpass', low), 'highpass', low);
  biquad(biquad(part, 'lowpass', high), 'lowpass', high);
  const flutterPhase = random() * 2 * Math.PI;
  for (let i = 0; i < length; i += 1) {
    const x = i / length;
    const envelope = Math.sin(Math.PI * x) ** 0.7 * (1 - 0.35 * x);
    const flutter = 1 - flutterDepth * (0.5 + 0.5 * Math.sin((2 * Math.PI * flutterHz * i) / SAMPLE_RATE + flutterPhase));
    out[start + i] += gain * envelope * flutter * part[i];
  }
  return out;
}

/**
 * The finishing pass every sound gets: DC removed, a short fade at the end so the
 * sample never stops on a step, and the peak brought to `peakDb` dBFS.
 */
export function finish(samples, { fadeMs = 4, peakDb = -3 } = {}) {
  biquad(samples, 'highpass', 25, 0.5);
  const fade = Math.min(samples.length, Math.round((fadeMs / 1000) * SAMPLE_RATE));
  for (let i = 0; i < fade; i += 1) {
    samples[samples.length - 1 - i] *= 0.5 - 0.5 * Math.cos((Math.PI * i) / fade);
  }
  let peak = 0;
  for (const s of samples) peak = Math.max(peak, Math.abs(s));
  if (peak === 0) return samples;
  const scale = 10 ** (peakDb / 20) / peak;
  for (let i = 0; i < samples.length; i += 1) samples[i] *= scale;
  return samples;
}
