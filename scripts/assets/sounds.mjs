// The machine's noises, made at build time from a model of what sounds in a manual
// typewriter: a typebar hitting the platen, the escapement letting the carriage
// step, ratchets turning the platen, the carriage sliding home and the margin bell.
// Every random choice comes from a seeded source, so each build writes the same bytes.
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { addImpact, addScrape, between, finish, seedFor, seededRandom, silence } from './dsp.mjs';
import { encodeWav } from './wav.mjs';

// Five typebars, each with its own voice: where the bar rings, how bright the
// contact is, how much of the platen and frame answers, and the small rebound
// of a bar that hits twice before it falls back.
const TYPEBARS = [
  { name: 'key-01', durationMs: 39, bar: 2900, platen: 480, frame: 1250, band: [1800, 9000], rebound: [2.2, 0.3] },
  { name: 'key-02', durationMs: 40, bar: 2200, platen: 390, frame: 980, band: [1200, 6500], rebound: [3.1, 0.4] },
  { name: 'key-03', durationMs: 41, bar: 3400, platen: 520, frame: 1500, band: [2000, 10000], rebound: [1.6, 0.22] },
  { name: 'key-04', durationMs: 42, bar: 2600, platen: 340, frame: 1100, band: [1400, 7500], rebound: [3.8, 0.45] },
  { name: 'key-05', durationMs: 43, bar: 3100, platen: 440, frame: 1350, band: [2200, 11000], rebound: [2.6, 0.18] },
];

function keyStrike(bar) {
  return (random) => {
    const out = silence(bar.durationMs);
    const jitter = () => between(random, 0.97, 1.03);
    addImpact(out, random, 0.3, {
      attackMs: 0.5,
      noise: { gain: 1.6, tauMs: 2.5, band: bar.band },
      modes: [
        { hz: bar.bar * jitter(), tauMs: 7, gain: 0.35 },
        { hz: bar.bar * 2.31 * jitter(), tauMs: 4, gain: 0.15 },
        { hz: bar.platen * jitter(), tauMs: 9, gain: 0.45 },
        { hz: bar.frame * jitter(), tauMs: 12, gain: 0.22 },
        { hz: between(random, 150, 190), tauMs: 8, gain: 0.3 },
        { hz: between(random, 6500, 8000), tauMs: 1.2, gain: 0.2 },
      ],
    });
    const [reboundMs, reboundGain] = bar.rebound;
    addImpact(out, random, 0.3 + reboundMs, {
      gain: reboundGain,
      attackMs: 0.3,
      noise: { gain: 1, tauMs: 1.5, band: bar.band },
      modes: [{ hz: bar.bar * jitter(), tauMs: 5, gain: 0.4 }],
    });
    // The escapement releasing the carriage by one letter, just after the strike.
    addImpact(out, random, between(random, 22, 27), {
      gain: 0.12,
      attackMs: 0.3,
      noise: { gain: 1, tauMs: 1, band: [3000, 9000] },
      modes: [{ hz: between(random, 1700, 1900), tauMs: 3, gain: 0.5 }],
    });
    return finish(out);
  };
}

function spaceBar(random) {
  const out = silence(42);
  // The wide bar moves no typebar: a padded, low thump and the escapement.
  addImpact(out, random, 0.5, {
    attackMs: 1.5,
    noise: { gain: 2.2, tauMs: 5, band: [150, 1600] },
    modes: [
      { hz: 170, tauMs: 12, gain: 0.45 },
      { hz: 310, tauMs: 10, gain: 0.45 },
      { hz: 620, tauMs: 7, gain: 0.25 },
      { hz: 1050, tauMs: 4, gain: 0.1 },
    ],
  });
  addImpact(out, random, 18, {
    gain: 0.12,
    attackMs: 0.6,
    noise: { gain: 1, tauMs: 1.5, band: [800, 3000] },
    modes: [{ hz: 1400, tauMs: 3, gain: 0.3 }],
  });
  return finish(out);
}

function backspace(random) {
  const out = silence(34);
  // The pawl pushing the carriage one step back: two dry clicks and a settle, little ring.
  addImpact(out, random, 0.2, {
    attackMs: 0.25,
    noise: { gain: 1, tauMs: 1.2, band: [2500, 12000] },
    modes: [
      { hz: 2400, tauMs: 2.5, gain: 0.25 },
      { hz: 4100, tauMs: 1.5, gain: 0.15 },
      { hz: 900, tauMs: 4, gain: 0.1 },
    ],
  });
  addImpact(out, random, 11, {
    gain: 0.55,
    attackMs: 0.25,
    noise: { gain: 1, tauMs: 1, band: [2000, 9000] },
    modes: [{ hz: 1700, tauMs: 3, gain: 0.2 }],
  });
  addImpact(out, random, 19, {
    gain: 0.15,
    attackMs: 0.3,
    noise: { gain: 1, tauMs: 0.8, band: [2500, 8000] },
  });
  return finish(out);
}

function ratchetClick(out, random, atMs, gain, pitch = 1) {
  addImpact(out, random, atMs, {
    gain,
    attackMs: 0.25,
    noise: { gain: 1, tauMs: 0.9, band: [2500 * pitch, 10000] },
    modes: [
      { hz: between(random, 3000, 3400) * pitch, tauMs: 2.5, gain: 0.3 },
      { hz: between(random, 1350, 1450) * pitch, tauMs: 4, gain: 0.2 },
    ],
  });
}

function carriageReturn(random) {
  const out = silence(400);
  // The line-space lever turns the platen first: its pawl clicks over the ratchet
  // faster and faster as the hand speeds up.
  const clicks = [2, 40, 70, 92, 108, 120];
  clicks.forEach((atMs, i) => ratchetClick(out, random, atMs, 0.55 + i * 0.04));
  // Then the carriage slides on its rails…
  addScrape(out, random, 115, 330, { gain: 0.22, band: [200, 2200], flutterHz: 38, flutterDepth: 0.5 });
  addScrape(out, random, 115, 330, { gain: 0.3, band: [90, 600], flutterHz: 17, flutterDepth: 0.4 });
  // …and knocks against the margin stop.
  addImpact(out, random, 322, {
    attackMs: 1,
    noise: { gain: 1, tauMs: 6, band: [80, 3000] },
    modes: [
      { hz: 105, tauMs: 25, gain: 0.9 },
      { hz: 230, tauMs: 18, gain: 0.6 },
      { hz: 520, tauMs: 12, gain: 0.35 },
      { hz: 1150, tauMs: 7, gain: 0.2 },
      { hz: 2600, tauMs: 3, gain: 0.1 },
    ],
  });
  addImpact(out, random, 334, {
    gain: 0.25,
    attackMs: 0.6,
    noise: { gain: 1, tauMs: 2, band: [300, 4000] },
    modes: [{ hz: 540, tauMs: 8, gain: 0.4 }],
  });
  return finish(out, { fadeMs: 12 });
}

// A small dome bell: inharmonic partials (the ratios of a struck thin shell), each
// fading at its own rate, the fundamental split into a slow beating doublet.
const BELL_FUNDAMENTAL = 1480;
const BELL_PARTIALS = [
  { ratio: 1, gain: 1, tauMs: 330 },
  { ratio: 1.0023, gain: 0.35, tauMs: 300 },
  { ratio: 2.76, gain: 0.55, tauMs: 170 },
  { ratio: 2.764, gain: 0.15, tauMs: 150 },
  { ratio: 5.4, gain: 0.32, tauMs: 75 },
  { ratio: 8.93, gain: 0.2, tauMs: 35 },
];

function bell(random) {
  const out = silence(1200);
  addImpact(out, random, 0.3, {
    attackMs: 0.4,
    modes: BELL_PARTIALS.map((p) => ({ hz: BELL_FUNDAMENTAL * p.ratio, tauMs: p.tauMs, gain: p.gain })),
  });
  // The hammer's contact: a bright tick and the clunk of the hammer arm.
  addImpact(out, random, 0.3, {
    attackMs: 0.2,
    noise: { gain: 0.6, tauMs: 1.2, band: [3000, 14000] },
    modes: [{ hz: 420, tauMs: 6, gain: 0.25 }],
  });
  return finish(out, { fadeMs: 80 });
}

function platenForward(random) {
  const out = silence(80);
  // Turning the knob away from the writer: the pawl drops into a tooth, then the detent snaps.
  addImpact(out, random, 0.3, {
    attackMs: 0.25,
    noise: { gain: 1, tauMs: 0.8, band: [3000, 11000] },
    modes: [
      { hz: 3600, tauMs: 2.5, gain: 0.3 },
      { hz: 2100, tauMs: 4, gain: 0.2 },
      { hz: 700, tauMs: 6, gain: 0.15 },
    ],
  });
  addImpact(out, random, 24, {
    gain: 0.7,
    attackMs: 0.3,
    noise: { gain: 1, tauMs: 0.9, band: [2000, 8000] },
    modes: [
      { hz: 2800, tauMs: 3, gain: 0.25 },
      { hz: 520, tauMs: 8, gain: 0.2 },
    ],
  });
  addImpact(out, random, 41, { gain: 0.2, attackMs: 0.3, noise: { gain: 1, tauMs: 0.7, band: [3000, 9000] } });
  return finish(out, { fadeMs: 8 });
}

function platenBack(random) {
  const out = silence(95);
  // Turning it back drags the pawl over the teeth: duller, lower clicks with a rub between.
  addImpact(out, random, 0.3, {
    attackMs: 0.4,
    noise: { gain: 1, tauMs: 1.2, band: [1500, 6000] },
    modes: [
      { hz: 2300, tauMs: 3, gain: 0.3 },
      { hz: 900, tauMs: 6, gain: 0.25 },
      { hz: 380, tauMs: 10, gain: 0.25 },
    ],
  });
  addScrape(out, random, 4, 30, { gain: 0.08, band: [400, 2500] });
  addImpact(out, random, 33, {
    gain: 0.6,
    attackMs: 0.4,
    noise: { gain: 1, tauMs: 1.1, band: [1200, 5000] },
    modes: [
      { hz: 1900, tauMs: 3, gain: 0.25 },
      { hz: 420, tauMs: 9, gain: 0.2 },
    ],
  });
  addImpact(out, random, 58, { gain: 0.25, attackMs: 0.4, noise: { gain: 1, tauMs: 1, band: [1200, 5000] } });
  return finish(out, { fadeMs: 8 });
}

/** Every sound the program serves, with its length and what it is. */
export const SOUNDS = Object.freeze([
  ...TYPEBARS.map((bar, i) => ({
    name: bar.name,
    durationMs: bar.durationMs,
    description: `Key strike ${i + 1} of 5: typebar against the platen with a slight rebound and the escapement step.`,
    make: keyStrike(bar),
  })),
  { name: 'space', durationMs: 42, description: 'Space bar: a soft, low thump and the escapement.', make: spaceBar },
  { name: 'backspace', durationMs: 34, description: 'Backspace: two dry mechanical clicks and a settle.', make: backspace },
  {
    name: 'return',
    durationMs: 400,
    description: 'Carriage return: the line-space ratchet clicking faster, the carriage sliding, the knock at the margin stop.',
    make: carriageReturn,
  },
  { name: 'bell', durationMs: 1200, description: 'Margin bell: a struck dome with inharmonic partials fading at their own rates.', make: bell },
  { name: 'platen-forward', durationMs: 80, description: 'Platen turned forward one notch: a bright pawl click and the detent snap.', make: platenForward },
  { name: 'platen-back', durationMs: 95, description: 'Platen turned back one notch: duller clicks with the pawl dragging between.', make: platenBack },
].map((s) => Object.freeze(s)));

/** Every served sound path. */
export const SERVED_SOUND_PATHS = Object.freeze(SOUNDS.map((s) => `/assets/sounds/${s.name}.wav`));

/** The samples of one sound in [-1, 1], peak at about −3 dBFS. */
export function synthesizeSound(name) {
  const sound = SOUNDS.find((s) => s.name === name);
  if (!sound) throw new Error(`no sound named ${name}`);
  return sound.make(seededRandom(seedFor(`folioloom:${name}`)));
}

/** Writes <name>.wav for every sound into `outDir`. */
export async function writeSounds(outDir) {
  await mkdir(outDir, { recursive: true });
  for (const sound of SOUNDS) await writeFile(path.join(outDir, `${sound.name}.wav`), encodeWav(synthesizeSound(sound.name)));
}
