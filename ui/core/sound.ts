// The machine's noises: nine short samples, each play varied a little in gain and rate
// so that a run of strikes never sounds mechanical in the wrong way. Without audio
// output, or without a sample, the machine simply stays silent.

export const KEY_SAMPLES = ['key-01', 'key-02', 'key-03', 'key-04', 'key-05'] as const;
export const SOUND_SAMPLES = [...KEY_SAMPLES, 'space', 'backspace', 'return', 'bell'] as const;
export type SampleName = (typeof SOUND_SAMPLES)[number];
export type KeySampleName = (typeof KEY_SAMPLES)[number];

export const DEFAULT_MASTER_VOLUME = 0.62;
const STRIKE_GAIN = 0.82;
const OUTER_KEYS = new Set(['q', 'a', 'z', 'p', 'Q', 'A', 'Z', 'P', ';', '/', '\\', '=']);
const SILENT_GAIN = 0.0001;

// The slice of the Web Audio interface this engine uses, so that a recording context can
// stand in where the platform has no sound card.
export interface SoundParam {
  value: number;
  setValueAtTime(value: number, time: number): unknown;
  exponentialRampToValueAtTime(value: number, time: number): unknown;
}
export interface SoundNode {
  connect(destination: SoundNode): unknown;
}
export interface SoundBuffer {
  readonly duration: number;
}
export interface SoundGainNode extends SoundNode {
  readonly gain: SoundParam;
}
export interface SoundFilterNode extends SoundNode {
  type: BiquadFilterType;
  readonly frequency: SoundParam;
  readonly Q: SoundParam;
}
export interface SoundSourceNode extends SoundNode {
  buffer: SoundBuffer | null;
  readonly playbackRate: SoundParam;
  start(when?: number): void;
}
export interface SoundContext {
  readonly currentTime: number;
  readonly destination: SoundNode;
  readonly state: string;
  createGain(): SoundGainNode;
  createBufferSource(): SoundSourceNode;
  createBiquadFilter(): SoundFilterNode;
  decodeAudioData(data: ArrayBuffer): Promise<SoundBuffer>;
  resume(): Promise<void>;
}

export interface PlayOptions {
  gainScale?: number;
  playbackRate?: number;
  delayMs?: number;
  /** A low-pass cut-off; with it the sound gets the bell's filter and envelope. */
  lowpassHz?: number;
}

export interface SoundEngineOptions {
  /** Makes the audio context; may throw or return null where there is no audio output. */
  createContext: () => SoundContext | null;
  /** Fetches a sample's bytes; null or a rejection leaves the sample silent. */
  loadSample: (name: SampleName) => Promise<ArrayBuffer | null>;
  /** Uniform in [0, 1); the platform's by default. */
  random?: () => number;
  /**
   * Runs the start of the mixer later, off the path to the first picture: making an audio
   * context loads the platform's media framework, which on a first run scans its plugins for
   * a second or more. By default after the next painted frame.
   */
  defer?: (start: () => void) => void;
}

/** Runs `start` once the page has painted the frame after this one, so the first picture is not held up. */
export function afterNextPaint(start: () => void): void {
  if (typeof requestAnimationFrame !== 'function') {
    setTimeout(start, 0);
    return;
  }
  // The second frame callback comes once the first frame is on screen; the task after it
  // leaves that frame's own work done.
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(start, 0)));
}

/** The platform's audio output at interactive latency, or null where there is none. */
export function createBrowserAudioContext(): SoundContext | null {
  const scope = globalThis as { AudioContext?: typeof AudioContext; webkitAudioContext?: typeof AudioContext };
  const Context = scope.AudioContext ?? scope.webkitAudioContext;
  if (!Context) return null;
  return new Context({ latencyHint: 'interactive' });
}

export function soundSampleUrl(name: SampleName): string {
  return `/assets/sounds/${name}.wav`;
}

/** Loads a sample from the served assets; an unsuccessful response is no sample. */
export async function fetchSoundSample(name: SampleName): Promise<ArrayBuffer | null> {
  const response = await fetch(soundSampleUrl(name));
  if (!response.ok) return null;
  return response.arrayBuffer();
}

export function isOuterKey(char: string): boolean {
  return OUTER_KEYS.has(char);
}

export class SoundEngine {
  ctx: SoundContext | null = null;
  master: SoundGainNode | null = null;
  readonly buffers = new Map<SampleName, SoundBuffer>();
  lastKeySample: KeySampleName | '' = '';
  readonly #createContext: () => SoundContext | null;
  readonly #loadSample: (name: SampleName) => Promise<ArrayBuffer | null>;
  readonly #random: () => number;
  readonly #defer: (start: () => void) => void;
  /** The volume asked for before the master existed, applied when it is made. */
  #volume = DEFAULT_MASTER_VOLUME;
  #loading: Promise<void> | null = null;

  constructor(options: SoundEngineOptions = { createContext: createBrowserAudioContext, loadSample: fetchSoundSample }) {
    this.#createContext = options.createContext;
    this.#loadSample = options.loadSample;
    this.#random = options.random ?? Math.random;
    this.#defer = options.defer ?? afterNextPaint;
  }

  /**
   * Starts the mixer and the loading of the samples, and resolves at once: the machine is
   * ready for keys before it can sound, and strikes made before their sample is decoded are
   * silent rather than late. `loaded` tells when everything has finished or failed.
   */
  init(): Promise<void> {
    if (!this.#loading) {
      this.#loading = new Promise<void>((resolve) => this.#defer(resolve)).then(() => this.#start());
    }
    return Promise.resolve();
  }

  /** Completes when the mixer has started (or could not) and every sample has loaded or failed; before `init`, at once. */
  loaded(): Promise<void> {
    return this.#loading ?? Promise.resolve();
  }

  async #start(): Promise<void> {
    let ctx: SoundContext | null = null;
    try {
      ctx = this.#createContext();
      if (!ctx) return;
      const master = ctx.createGain();
      master.gain.value = this.#volume;
      master.connect(ctx.destination);
      this.ctx = ctx;
      this.master = master;
    } catch {
      this.ctx = null;
      this.master = null;
      return;
    }
    const context = ctx;
    await Promise.all(SOUND_SAMPLES.map((name) => this.#load(context, name)));
  }

  async #load(ctx: SoundContext, name: SampleName): Promise<void> {
    try {
      const bytes = await this.#loadSample(name);
      if (!bytes) return;
      this.buffers.set(name, await ctx.decodeAudioData(bytes));
    } catch {
      // A sample that cannot be fetched or decoded is silence for that sound.
    }
  }

  setMasterVolume(volume: number): void {
    if (!Number.isFinite(volume)) return;
    this.#volume = Math.min(1, Math.max(0, volume));
    if (this.master) this.master.gain.value = this.#volume;
  }

  ensureRunning(): void {
    const ctx = this.ctx;
    if (!ctx || ctx.state === 'running' || ctx.state === 'closed') return;
    try {
      ctx.resume().catch(() => undefined);
    } catch {
      // Resuming is retried at the next gesture.
    }
  }

  pickKeySample(): KeySampleName {
    let pick = this.#randomKeySample();
    for (let retry = 0; retry < 8 && pick === this.lastKeySample; retry++) pick = this.#randomKeySample();
    this.lastKeySample = pick;
    return pick;
  }

  #randomKeySample(): KeySampleName {
    const index = Math.min(KEY_SAMPLES.length - 1, Math.floor(this.#random() * KEY_SAMPLES.length));
    return KEY_SAMPLES[index]!;
  }

  play(name: SampleName, options: PlayOptions = {}): void {
    const ctx = this.ctx;
    const master = this.master;
    if (!ctx || !master) return;
    this.ensureRunning();
    const buffer = this.buffers.get(name);
    if (!buffer) return;
    try {
      const source = ctx.createBufferSource();
      source.buffer = buffer;
      const stage = ctx.createGain();
      const gain = (options.gainScale ?? 1) * (0.97 + this.#random() * 0.06);
      const t0 = ctx.currentTime + (options.delayMs ?? 0) / 1000;
      if (options.lowpassHz !== undefined) {
        const filter = ctx.createBiquadFilter();
        filter.type = 'lowpass';
        filter.frequency.value = options.lowpassHz;
        filter.Q.value = 0.5;
        source.connect(filter);
        filter.connect(stage);
        stage.gain.setValueAtTime(SILENT_GAIN, t0);
        stage.gain.exponentialRampToValueAtTime(gain, t0 + 0.018);
        stage.gain.exponentialRampToValueAtTime(SILENT_GAIN, t0 + Math.min(1.8, buffer.duration * 1.15));
      } else {
        stage.gain.value = gain;
        source.connect(stage);
      }
      source.playbackRate.value = options.playbackRate ?? 0.96 + this.#random() * 0.06;
      stage.connect(master);
      source.start(t0);
    } catch {
      // A mixer that refuses one sound must not stop the machine.
    }
  }

  playStrike(char: string): void {
    const outer = isOuterKey(char);
    this.play(this.pickKeySample(), { gainScale: outer ? STRIKE_GAIN * 0.92 : STRIKE_GAIN, playbackRate: outer ? 0.9 : 0.97 });
    this.play('space', { gainScale: STRIKE_GAIN * 0.28, playbackRate: 1.15, delayMs: 28 });
  }

  playSpace(): void {
    this.play('space', { gainScale: STRIKE_GAIN });
  }

  playBackspace(): void {
    this.play('backspace', { gainScale: STRIKE_GAIN * 0.9 });
  }

  playReturn(): void {
    this.play('return', { gainScale: 0.55 });
  }

  playBell(): void {
    this.play('bell', { gainScale: 0.1, playbackRate: 0.72, lowpassHz: 1350 });
  }

  playLocked(): void {
    this.play('backspace', { gainScale: 0.25, playbackRate: 0.7 });
  }

  playPlaten(direction: number, half: boolean): void {
    this.play('return', { gainScale: half ? 0.28 : 0.52, playbackRate: direction > 0 ? 1.1 : 0.9 });
  }

  playShift(down: boolean): void {
    this.play('return', { gainScale: 0.22, playbackRate: down ? 0.82 : 1.18 });
  }

  playEject(): void {
    this.play('return', { gainScale: 0.4, playbackRate: 0.62 });
  }

  playNoPaper(): void {
    this.play('backspace', { gainScale: 0.2, playbackRate: 0.55 });
  }
}
