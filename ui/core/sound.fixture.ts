// The sound engine on the platform's own audio interface and the served samples, with a
// report of what it loaded and whether every play operation ran.
import { SOUND_SAMPLES, SoundEngine, soundSampleUrl } from './sound';

export interface SoundReport {
  context: string | null;
  samples: Array<{ name: string; served: boolean; loaded: boolean; duration: number | null }>;
  playErrors: string[];
  /** Sources started, and how many would start given the samples that loaded. */
  started: number;
  expectedStarts: number;
  sampleRate: number | null;
}

let started = 0;
const realStart = AudioBufferSourceNode.prototype.start;
AudioBufferSourceNode.prototype.start = function (this: AudioBufferSourceNode, ...args: Parameters<AudioBufferSourceNode['start']>) {
  realStart.apply(this, args);
  started += 1;
};

async function run(): Promise<SoundReport> {
  const engine = new SoundEngine();
  await engine.init();
  await engine.loaded();
  const samples = await Promise.all(
    SOUND_SAMPLES.map(async (name) => ({
      name,
      served: (await fetch(soundSampleUrl(name))).ok,
      loaded: engine.buffers.has(name),
      duration: engine.buffers.get(name)?.duration ?? null,
    })),
  );
  const playErrors: string[] = [];
  const plays: Array<[() => void, string[]]> = [
    [() => engine.playStrike('a'), ['key', 'space']],
    [() => engine.playStrike('k'), ['key', 'space']],
    [() => engine.playSpace(), ['space']],
    [() => engine.playBackspace(), ['backspace']],
    [() => engine.playReturn(), ['return']],
    [() => engine.playBell(), ['bell']],
    [() => engine.playLocked(), ['backspace']],
    [() => engine.playPlaten(1, true), ['return']],
    [() => engine.playShift(true), ['return']],
    [() => engine.playEject(), ['return']],
    [() => engine.playNoPaper(), ['backspace']],
  ];
  const keySample = () => engine.lastKeySample;
  let expectedStarts = 0;
  for (const [play, names] of plays) {
    try {
      play();
    } catch (error) {
      playErrors.push(String(error));
    }
    for (const name of names) if (engine.buffers.has((name === 'key' ? keySample() : name) as never)) expectedStarts += 1;
  }
  try {
    engine.setMasterVolume(0.3);
  } catch (error) {
    playErrors.push(String(error));
  }
  return {
    context: engine.ctx?.state ?? null,
    samples,
    playErrors,
    started,
    expectedStarts,
    sampleRate: (engine.ctx as AudioContext | null)?.sampleRate ?? null,
  };
}

(window as unknown as { soundReport: Promise<SoundReport> }).soundReport = run();
