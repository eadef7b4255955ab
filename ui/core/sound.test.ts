// This machine has no sound card, so the mixer is a recording context: it keeps every
// node the engine builds, with its connections, parameter values, ramps and start time.
import { describe, expect, it } from 'vitest';
import {
  KEY_SAMPLES,
  SOUND_SAMPLES,
  SoundEngine,
  type SampleName,
  type SoundBuffer,
  type SoundContext,
  type SoundNode,
} from './sound';

class RecordedParam {
  value = 0;
  readonly automation: Array<[string, number, number]> = [];
  setValueAtTime(value: number, time: number): void {
    this.automation.push(['set', value, time]);
  }
  exponentialRampToValueAtTime(value: number, time: number): void {
    this.automation.push(['exp', value, time]);
  }
}

class RecordedNode {
  readonly outputs: SoundNode[] = [];
  constructor(readonly kind: string) {}
  connect(destination: SoundNode): void {
    this.outputs.push(destination);
  }
}

class RecordedGain extends RecordedNode {
  readonly gain = new RecordedParam();
  constructor() {
    super('gain');
  }
}

class RecordedFilter extends RecordedNode {
  type: BiquadFilterType = 'allpass';
  readonly frequency = new RecordedParam();
  readonly Q = new RecordedParam();
  constructor() {
    super('filter');
  }
}

class RecordedSource extends RecordedNode {
  buffer: SoundBuffer | null = null;
  readonly playbackRate = new RecordedParam();
  startedAt: number | null = null;
  constructor() {
    super('source');
  }
  start(when = 0): void {
    this.startedAt = when;
  }
}

class RecordedBuffer implements SoundBuffer {
  constructor(readonly name: string, readonly duration: number) {}
}

class RecordingContext implements SoundContext {
  currentTime = 10;
  state = 'running';
  resumes = 0;
  readonly destination = new RecordedNode('destination');
  readonly sources: RecordedSource[] = [];
  readonly gains: RecordedGain[] = [];
  readonly filters: RecordedFilter[] = [];
  createGain(): RecordedGain {
    const node = new RecordedGain();
    this.gains.push(node);
    return node;
  }
  createBufferSource(): RecordedSource {
    const node = new RecordedSource();
    this.sources.push(node);
    return node;
  }
  createBiquadFilter(): RecordedFilter {
    const node = new RecordedFilter();
    this.filters.push(node);
    return node;
  }
  async decodeAudioData(data: ArrayBuffer): Promise<SoundBuffer> {
    const text = new TextDecoder().decode(data);
    if (!text.startsWith('RIFF:')) throw new DOMException('undecodable', 'EncodingError');
    const [, name, duration] = text.split(':');
    return new RecordedBuffer(name!, Number(duration));
  }
  async resume(): Promise<void> {
    this.resumes += 1;
    this.state = 'running';
  }
}

const durations: Record<SampleName, number> = {
  'key-01': 0.041, 'key-02': 0.039, 'key-03': 0.043, 'key-04': 0.04, 'key-05': 0.042,
  space: 0.042, backspace: 0.034, return: 0.4, bell: 1.2,
};

type SampleFault = 'missing' | 'undecodable' | 'network';

function sampleLoader(faults: Partial<Record<SampleName, SampleFault>> = {}, requested: SampleName[] = []) {
  return async (name: SampleName): Promise<ArrayBuffer | null> => {
    requested.push(name);
    const fault = faults[name];
    if (fault === 'missing') return null;
    if (fault === 'network') throw new TypeError('Failed to fetch');
    const text = fault === 'undecodable' ? 'garbage' : `RIFF:${name}:${durations[name]}`;
    return new TextEncoder().encode(text).buffer as ArrayBuffer;
  };
}

/** Starts the mixer straight away instead of after the next painted frame. */
const now = (start: () => void): void => start();

/** A fixed sequence of "random" numbers, repeated. */
function sequence(...values: number[]): () => number {
  let i = 0;
  return () => values[i++ % values.length]!;
}

async function ready(random: () => number = sequence(0.5), faults: Partial<Record<SampleName, SampleFault>> = {}) {
  const ctx = new RecordingContext();
  const engine = new SoundEngine({ createContext: () => ctx, loadSample: sampleLoader(faults), random, defer: now });
  await engine.init();
  await engine.loaded();
  return { ctx, engine };
}

/** What one play built: the sample, its gain stage and the route to the master. */
function played(ctx: RecordingContext, index: number) {
  const source = ctx.sources[index]!;
  const stage = ctx.gains.find((gain) => source.outputs.includes(gain) || ctx.filters.some((f) => source.outputs.includes(f) && f.outputs.includes(gain)))!;
  return {
    sample: (source.buffer as RecordedBuffer).name,
    gain: stage.gain.value,
    rate: source.playbackRate.value,
    start: source.startedAt,
    stage,
  };
}

describe('init', () => {
  it('connects a master gain of 0.62 to the output and loads all nine samples', async () => {
    const requested: SampleName[] = [];
    const ctx = new RecordingContext();
    const engine = new SoundEngine({ createContext: () => ctx, loadSample: sampleLoader({}, requested), defer: now });
    await engine.init();
    await engine.loaded();
    expect(engine.master).toBe(ctx.gains[0]);
    expect(ctx.gains[0]!.gain.value).toBe(0.62);
    expect(ctx.gains[0]!.outputs).toEqual([ctx.destination]);
    expect([...requested].sort()).toEqual([...SOUND_SAMPLES].sort());
    expect([...engine.buffers.keys()].sort()).toEqual([...SOUND_SAMPLES].sort());
  });

  it('loads the samples in parallel', async () => {
    let pending = 0;
    let mostAtOnce = 0;
    const ctx = new RecordingContext();
    const slow = async (name: SampleName) => {
      pending += 1;
      mostAtOnce = Math.max(mostAtOnce, pending);
      await new Promise((resolve) => setTimeout(resolve, 5));
      pending -= 1;
      return sampleLoader()(name);
    };
    const engine = new SoundEngine({ createContext: () => ctx, loadSample: slow, defer: now });
    await engine.init();
    await engine.loaded();
    expect(mostAtOnce).toBe(SOUND_SAMPLES.length);
  });

  it('resolves before the mixer starts; strikes until then are silent, and the volume set meanwhile holds', async () => {
    const ctx = new RecordingContext();
    let start: (() => void) | null = null;
    let made = 0;
    const engine = new SoundEngine({
      createContext: () => {
        made += 1;
        return ctx;
      },
      loadSample: sampleLoader(),
      defer: (run) => (start = run),
    });
    await engine.init();
    expect(made).toBe(0);
    engine.setMasterVolume(0.3);
    engine.playStrike('k');
    expect(ctx.sources).toHaveLength(0);
    start!();
    await engine.loaded();
    expect(made).toBe(1);
    expect(ctx.gains[0]!.gain.value).toBe(0.3);
    engine.playStrike('k');
    expect(ctx.sources).toHaveLength(2);
  });

  it('a second init starts nothing more', async () => {
    let made = 0;
    const engine = new SoundEngine({ createContext: () => (made++, new RecordingContext()), loadSample: sampleLoader(), defer: now });
    await engine.init();
    await engine.init();
    await engine.loaded();
    expect(made).toBe(1);
  });

  it.each<[string, SampleFault]>([
    ['missing', 'missing'],
    ['undecodable', 'undecodable'],
    ['unreachable', 'network'],
  ])('a %s bell is silent and everything else plays', async (_name, fault) => {
    const { ctx, engine } = await ready(sequence(0.5), { bell: fault });
    expect(engine.buffers.has('bell')).toBe(false);
    engine.playBell();
    expect(ctx.sources).toHaveLength(0);
    engine.playReturn();
    expect(played(ctx, 0).sample).toBe('return');
  });

  it.each<[string, () => SoundContext | null]>([
    ['no audio output', () => null],
    ['a context that refuses to start', () => { throw new DOMException('no device', 'NotSupportedError'); }],
  ])('with %s every play is silence, not an error', async (_name, createContext) => {
    const engine = new SoundEngine({ createContext, loadSample: sampleLoader(), defer: now });
    await expect(engine.init()).resolves.toBeUndefined();
    await expect(engine.loaded()).resolves.toBeUndefined();
    expect(() => {
      engine.playStrike('a');
      engine.playBell();
      engine.setMasterVolume(0.5);
      engine.ensureRunning();
    }).not.toThrow();
  });
});

describe('play operations', () => {
  // With r = 0.5 the ±3 % variation is exactly 1 and a random rate is exactly 0.99.
  it.each<[string, (engine: SoundEngine) => void, Array<[string, number, number, number]>]>([
    ['playStrike of an outer key', (e) => e.playStrike('a'), [['key', 0.82 * 0.92, 0.9, 10], ['space', 0.82 * 0.28, 1.15, 10.028]]],
    ['playStrike of an inner key', (e) => e.playStrike('k'), [['key', 0.82, 0.97, 10], ['space', 0.82 * 0.28, 1.15, 10.028]]],
    ['playStrike of the equals sign', (e) => e.playStrike('='), [['key', 0.82 * 0.92, 0.9, 10], ['space', 0.82 * 0.28, 1.15, 10.028]]],
    ['playStrike of a capital P', (e) => e.playStrike('P'), [['key', 0.82 * 0.92, 0.9, 10], ['space', 0.82 * 0.28, 1.15, 10.028]]],
    ['playSpace', (e) => e.playSpace(), [['space', 0.82, 0.99, 10]]],
    ['playBackspace', (e) => e.playBackspace(), [['backspace', 0.82 * 0.9, 0.99, 10]]],
    ['playReturn', (e) => e.playReturn(), [['return', 0.55, 0.99, 10]]],
    ['playLocked', (e) => e.playLocked(), [['backspace', 0.25, 0.7, 10]]],
    ['playPlaten forward full step', (e) => e.playPlaten(1, false), [['return', 0.52, 1.1, 10]]],
    ['playPlaten back half step', (e) => e.playPlaten(-1, true), [['return', 0.28, 0.9, 10]]],
    ['playShift pressed', (e) => e.playShift(true), [['return', 0.22, 0.82, 10]]],
    ['playShift released', (e) => e.playShift(false), [['return', 0.22, 1.18, 10]]],
    ['playEject', (e) => e.playEject(), [['return', 0.4, 0.62, 10]]],
    ['playNoPaper', (e) => e.playNoPaper(), [['backspace', 0.2, 0.55, 10]]],
  ])('%s', async (_name, act, expected) => {
    const { ctx, engine } = await ready();
    act(engine);
    expect(ctx.sources).toHaveLength(expected.length);
    expected.forEach(([sample, gain, rate, start], i) => {
      const sound = played(ctx, i);
      expect(sample === 'key' ? (KEY_SAMPLES as readonly string[]).includes(sound.sample) : sound.sample === sample).toBe(true);
      expect(sound.gain).toBeCloseTo(gain, 12);
      expect(sound.rate).toBeCloseTo(rate, 12);
      expect(sound.start).toBeCloseTo(start, 12);
      expect(sound.stage.outputs).toEqual([engine.master]);
    });
  });

  it.each([
    ['lowest', 0, 0.97, 0.96],
    ['highest', 0.999999, 1.03, 1.02],
  ])('varies gain by ±3 %% and rate from 0.96 to 1.02: %s draw', async (_name, r, gainFactor, rate) => {
    const { ctx, engine } = await ready(sequence(r));
    engine.play('space', { gainScale: 2 });
    expect(played(ctx, 0).gain).toBeCloseTo(2 * gainFactor, 5);
    expect(played(ctx, 0).rate).toBeCloseTo(rate, 5);
  });

  it('draws the gain variation and the rate from separate draws', async () => {
    const { ctx, engine } = await ready(sequence(0, 0.999999));
    engine.play('space');
    expect(played(ctx, 0).gain).toBeCloseTo(0.97, 6);
    expect(played(ctx, 0).rate).toBeCloseTo(1.02, 5);
  });

  it('the bell goes through a low-pass and swells then dies away', async () => {
    const { ctx, engine } = await ready();
    engine.playBell();
    const filter = ctx.filters[0]!;
    const source = ctx.sources[0]!;
    const stage = played(ctx, 0).stage;
    expect(source.outputs).toEqual([filter]);
    expect([filter.type, filter.frequency.value, filter.Q.value]).toEqual(['lowpass', 1350, 0.5]);
    expect(filter.outputs).toEqual([stage]);
    expect(source.playbackRate.value).toBe(0.72);
    const [set, rise, fall] = stage.gain.automation;
    expect(set).toEqual(['set', 0.0001, 10]);
    expect(rise![0]).toBe('exp');
    expect(rise![1]).toBeCloseTo(0.1, 12);
    expect(rise![2]).toBeCloseTo(10.018, 12);
    expect(fall![0]).toBe('exp');
    expect(fall![1]).toBe(0.0001);
    expect(fall![2]).toBeCloseTo(11.38, 12);
  });

  it('a long sample under the low-pass fades out within 1.8 s', async () => {
    const { ctx, engine } = await ready();
    engine.play('return', { lowpassHz: 800, delayMs: 500 });
    expect(ctx.filters[0]!.frequency.value).toBe(800);
    expect(played(ctx, 0).stage.gain.automation.at(-1)![2]).toBeCloseTo(10.5 + 0.4 * 1.15, 12);
    engine.buffers.set('return', { duration: 3 });
    engine.play('return', { lowpassHz: 800 });
    expect(played(ctx, 1).stage.gain.automation.at(-1)![2]).toBeCloseTo(11.8, 12);
  });
});

describe('pickKeySample', () => {
  it('draws again when it meets the last sample, at most eight more times', async () => {
    // Index 2 = key-03; the engine keeps drawing it until the ninth draw gives up.
    const { engine } = await ready(sequence(0.5));
    expect(engine.pickKeySample()).toBe('key-03');
    expect(engine.pickKeySample()).toBe('key-03');
  });

  it('takes the first different draw', async () => {
    const { engine } = await ready(sequence(0.5, 0.5, 0.5, 0.1));
    expect(engine.pickKeySample()).toBe('key-03');
    expect(engine.pickKeySample()).toBe('key-01');
    expect(engine.lastKeySample).toBe('key-01');
  });

  it('five strikes in a row with the platform random never repeat a sample back to back', async () => {
    const { engine } = await ready(Math.random);
    for (let run = 0; run < 200; run++) {
      const picks = Array.from({ length: 5 }, () => engine.pickKeySample());
      picks.slice(1).forEach((pick, i) => expect(pick).not.toBe(picks[i]));
    }
  });
});

describe('volume and running', () => {
  it('the sound switch silences through the master and restores the settings volume', async () => {
    const { ctx, engine } = await ready();
    engine.setMasterVolume(0);
    expect(ctx.gains[0]!.gain.value).toBe(0);
    engine.setMasterVolume(0.45);
    expect(ctx.gains[0]!.gain.value).toBe(0.45);
  });

  it.each([
    [1.5, 1],
    [-0.2, 0],
    [Number.NaN, 0.62],
  ])('a volume of %f sets %f', async (volume, gain) => {
    const { ctx, engine } = await ready();
    engine.setMasterVolume(volume);
    expect(ctx.gains[0]!.gain.value).toBe(gain);
  });

  it('a play resumes a suspended context and still schedules the sound', async () => {
    const { ctx, engine } = await ready();
    ctx.state = 'suspended';
    engine.playSpace();
    expect(ctx.resumes).toBe(1);
    expect(ctx.sources).toHaveLength(1);
  });

  it('a running context is left alone', async () => {
    const { ctx, engine } = await ready();
    engine.ensureRunning();
    expect(ctx.resumes).toBe(0);
  });

  it('before init nothing plays and nothing fails', () => {
    const engine = new SoundEngine({ createContext: () => new RecordingContext(), loadSample: sampleLoader() });
    expect(() => {
      engine.playStrike('a');
      engine.setMasterVolume(0.3);
    }).not.toThrow();
  });
});
