// RIFF/WAVE encoding of mono 16-bit PCM, the one sample format the sound engine decodes.
import { SAMPLE_RATE } from './dsp.mjs';

/** Encodes samples in [-1, 1] as a mono 16-bit PCM WAV file at 44.1 kHz. */
export function encodeWav(samples) {
  const dataBytes = samples.length * 2;
  const out = Buffer.alloc(44 + dataBytes);
  out.write('RIFF', 0, 'ascii');
  out.writeUInt32LE(36 + dataBytes, 4);
  out.write('WAVE', 8, 'ascii');
  out.write('fmt ', 12, 'ascii');
  out.writeUInt32LE(16, 16); // fmt chunk size
  out.writeUInt16LE(1, 20); // PCM
  out.writeUInt16LE(1, 22); // mono
  out.writeUInt32LE(SAMPLE_RATE, 24);
  out.writeUInt32LE(SAMPLE_RATE * 2, 28); // bytes per second
  out.writeUInt16LE(2, 32); // block align
  out.writeUInt16LE(16, 34); // bits per sample
  out.write('data', 36, 'ascii');
  out.writeUInt32LE(dataBytes, 40);
  for (let i = 0; i < samples.length; i += 1) {
    const s = Math.max(-1, Math.min(1, samples[i]));
    out.writeInt16LE(Math.round(s * 32767), 44 + i * 2);
  }
  return out;
}

/**
 * Reads the format of a WAV file: channels, sample rate, bits, frame count and
 * the peak sample magnitude in [0, 1]. Throws on anything but plain PCM.
 */
export function readWavInfo(bytes) {
  if (bytes.toString('ascii', 0, 4) !== 'RIFF' || bytes.toString('ascii', 8, 12) !== 'WAVE') throw new Error('not a RIFF/WAVE file');
  let at = 12;
  let format = null;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('ascii', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    const body = at + 8;
    if (id === 'fmt ') {
      format = {
        encoding: bytes.readUInt16LE(body),
        channels: bytes.readUInt16LE(body + 2),
        sampleRate: bytes.readUInt32LE(body + 4),
        bitsPerSample: bytes.readUInt16LE(body + 14),
      };
    } else if (id === 'data') {
      if (!format) throw new Error('data chunk before fmt chunk');
      if (format.encoding !== 1 || format.bitsPerSample !== 16) throw new Error('not 16-bit PCM');
      const frames = Math.floor(size / (2 * format.channels));
      let peak = 0;
      for (let i = 0; i < frames * format.channels; i += 1) peak = Math.max(peak, Math.abs(bytes.readInt16LE(body + i * 2)));
      return { ...format, frames, durationMs: (frames / format.sampleRate) * 1000, peak: peak / 32768 };
    }
    at = body + size + (size % 2);
  }
  throw new Error('no data chunk');
}
