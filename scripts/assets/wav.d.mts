export interface WavInfo {
  encoding: number;
  channels: number;
  sampleRate: number;
  bitsPerSample: number;
  frames: number;
  durationMs: number;
  peak: number;
}
export function encodeWav(samples: ArrayLike<number>): Buffer;
export function readWavInfo(bytes: Buffer): WavInfo;
