// A small lighting model for the knurled grip: a lamp above and slightly left, a
// narrow specular highlight on the crests, and a little light bounced up from the desk.
// Pure functions, so the picture is a function of the angle alone.

type Vec3 = readonly [number, number, number];

function normalise(v: Vec3): Vec3 {
  const length = Math.hypot(v[0], v[1], v[2]);
  return [v[0] / length, v[1] / length, v[2] / length];
}

export const LIGHT: Vec3 = normalise([-0.2, 0.8, 0.56]);
export const VIEW: Vec3 = [0, 0, 1];
export const HALF: Vec3 = normalise([LIGHT[0] + VIEW[0], LIGHT[1] + VIEW[1], LIGHT[2] + VIEW[2]]);
const SPECULAR: Vec3 = [255, 238, 208];
const BASE: Vec3 = [10, 9, 8];

export const DEG = Math.PI / 180;

/** Lambert-like facing of the surface normal at angle theta towards a direction. */
export function facing(theta: number, d: Vec3): number {
  return Math.max(0, Math.sin(theta) * d[1] + Math.cos(theta) * d[2]);
}

/** Colour of a band at angle theta (radians) whose faces are tilted by tilt (radians). */
export function shade(theta: number, tilt: number, gain: number): [number, number, number] {
  const a = facing(theta, LIGHT);
  const o = facing(theta, HALF);
  const d = facing(theta + tilt, LIGHT);
  const c = facing(theta + tilt, HALF);
  const specular = (o ** 18 * (0.12 + 0.95 * c ** 28) + o ** 3 * c ** 6 * 0.04) * gain;
  const bounce = Math.max(0, -Math.sin(theta)) * 0.035;
  const channel = (i: 0 | 1 | 2): number =>
    Math.round(Math.min(255, BASE[i] + (7 * a + 15 * d * d) * gain + 110 * bounce + SPECULAR[i] * specular * 0.72));
  return [channel(0), channel(1), channel(2)];
}

export function shadeCss(theta: number, tilt: number, gain: number): string {
  const [r, g, b] = shade(theta, tilt, gain);
  return `rgb(${r},${g},${b})`;
}

export interface Band {
  /** Top edge in knob units (y grows downward). */
  y: number;
  height: number;
  fill: string;
}

const HALF_TURN = Math.PI / 2;

/**
 * A band between two angles on the cylinder of radius 100, as seen from the front:
 * only the half facing the viewer shows; a thin band still gets a sliver, and every
 * band overlaps the next a little so that no seam shows.
 */
export function projectBand(theta1: number, theta2: number, tilt: number, gain: number): Band | null {
  const from = Math.max(-HALF_TURN, theta1);
  const to = Math.min(HALF_TURN, theta2);
  if (from >= to) return null;
  const top = -100 * Math.sin(to);
  const bottom = -100 * Math.sin(from);
  return { y: top, height: Math.max(0.05, bottom - top) + 0.25, fill: shadeCss((theta1 + theta2) / 2, tilt, gain) };
}

export const RIDGES = 48;
export const FACET_TILT = 26 * DEG;

/** Wraps degrees into [-180, 180). */
export function wrapDegrees(angle: number): number {
  return ((((angle + 180) % 360) + 360) % 360) - 180;
}

export interface RidgeDrawing {
  bands: Band[];
  /** The pale bar on ridge 0, when it faces the viewer. */
  marker: { y: number; height: number } | null;
}

export function ridgeBands(angleDeg: number): RidgeDrawing {
  const pitch = (2 * Math.PI) / RIDGES;
  const bands: Band[] = [];
  let marker: RidgeDrawing['marker'] = null;
  for (let k = 0; k < RIDGES; k++) {
    const centre = wrapDegrees(angleDeg + (k * 360) / RIDGES) * DEG;
    const faces: [number, number, number, number][] = [
      [centre - pitch / 2, centre - 0.1 * pitch, -FACET_TILT, 1],
      [centre - 0.1 * pitch, centre + 0.1 * pitch, 0, 1.1],
      [centre + 0.1 * pitch, centre + pitch / 2, FACET_TILT, 0.9],
      [centre + pitch / 2 - 0.03, centre + pitch / 2 + 0.03, 0, 0.12],
    ];
    for (const [from, to, tilt, gain] of faces) {
      const band = projectBand(from, to, tilt, gain);
      if (band) bands.push(band);
    }
    if (k === 0 && Math.cos(centre) > 0.05) {
      marker = { y: -100 * Math.sin(centre), height: Math.max(1.2, 6 * Math.cos(centre)) };
    }
  }
  return { bands, marker };
}

/** Stops of a chamfer's vertical ramp: 49 angles from the top of the grip to its bottom. */
export function chamferStops(gain: number): { offset: number; color: string }[] {
  const stops: { offset: number; color: string }[] = [];
  for (let k = 0; k <= RIDGES; k++) {
    const theta = (90 - (k * 180) / RIDGES) * DEG;
    stops.push({ offset: (1 - Math.sin(theta)) / 2, color: shadeCss(theta, 0, gain) });
  }
  return stops;
}

/** The turn's easing: it overshoots by 6 % at 60 % of the time and settles. */
export function turnEasing(p: number): number {
  if (p < 0.6) return 1.06 * (1 - (1 - p / 0.6) ** 3);
  const q = (p - 0.6) / 0.4;
  return 1.06 - 0.06 * (q * q * (3 - 2 * q));
}

/** The drawn angle while dragging, in detents: pulled towards the nearest one. */
export function detentPull(detents: number): number {
  const nearest = Math.round(detents);
  const rest = detents - nearest;
  return nearest + (Math.sign(rest) * Math.abs(2 * rest) ** 2.2) / 2;
}
