import { mkdtemp, readFile, readdir, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { SERVED_FONT_PATHS, writeFonts } from './fonts.mjs';
import { SERVED_SOUND_PATHS, synthesizeSound, writeSounds } from './sounds.mjs';
import { readWavInfo } from './wav.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
let web: string;
let assets: string;

beforeAll(async () => {
  web = await mkdtemp(path.join(tmpdir(), 'folioloom-assets-'));
  assets = path.join(web, 'assets');
  await writeFonts(assets);
  await writeSounds(path.join(assets, 'sounds'));
}, 60_000);

afterAll(async () => {
  await rm(web, { recursive: true, force: true });
});

const servedFile = (urlPath: string) => path.join(web, ...urlPath.split('/').filter(Boolean));

describe('sounds', () => {
  // Lengths the sound engine's timing was tuned to; the platen clicks are ours.
  it.each([
    ['key-01', 39, 43],
    ['key-02', 39, 43],
    ['key-03', 39, 43],
    ['key-04', 39, 43],
    ['key-05', 39, 43],
    ['space', 41, 43],
    ['backspace', 33, 35],
    ['return', 395, 405],
    ['bell', 1190, 1210],
    ['platen-forward', 50, 150],
    ['platen-back', 50, 150],
  ])('%s.wav is mono 16-bit PCM at 44.1 kHz, %i to %i ms long, peaking near −3 dBFS', async (name, minMs, maxMs) => {
    const info = readWavInfo(await readFile(path.join(assets, 'sounds', `${name}.wav`)));
    expect(info).toMatchObject({ encoding: 1, channels: 1, sampleRate: 44100, bitsPerSample: 16 });
    expect(info.durationMs).toBeGreaterThanOrEqual(minMs);
    expect(info.durationMs).toBeLessThanOrEqual(maxMs);
    const peakDb = 20 * Math.log10(info.peak);
    expect(peakDb).toBeGreaterThan(-4);
    expect(peakDb).toBeLessThan(-2.5);
  });

  it('writes exactly the served sound files, nothing missing', async () => {
    for (const p of SERVED_SOUND_PATHS) expect((await stat(servedFile(p))).size).toBeGreaterThan(44);
    const written = (await readdir(path.join(assets, 'sounds'))).sort();
    expect(written).toEqual(SERVED_SOUND_PATHS.map((p) => path.basename(p)).sort());
  });

  it('is reproducible: a second synthesis gives the same samples', () => {
    for (const name of ['key-03', 'return', 'bell']) expect(synthesizeSound(name)).toEqual(synthesizeSound(name));
  });

  it('gives the five key strikes five different voices', () => {
    const keys = ['key-01', 'key-02', 'key-03', 'key-04', 'key-05'].map((k) => synthesizeSound(k));
    for (let a = 0; a < keys.length; a += 1) {
      for (let b = a + 1; b < keys.length; b += 1) {
        const n = Math.min(keys[a].length, keys[b].length);
        let diff = 0;
        let energy = 0;
        for (let i = 0; i < n; i += 1) {
          diff += (keys[a][i] - keys[b][i]) ** 2;
          energy += keys[a][i] ** 2;
        }
        expect(diff / energy).toBeGreaterThan(0.5);
      }
    }
  });
});

interface FontFaceRule {
  family: string;
  url: string;
  format: string;
  weight: string;
  style: string;
  display: string | undefined;
  ranges: Array<[number, number]> | null;
}

function parseFontFaces(css: string): FontFaceRule[] {
  return [...css.matchAll(/@font-face\s*{([^}]*)}/g)].map(([, body]) => {
    const prop = (name: string) => body.match(new RegExp(`${name}\\s*:\\s*([^;]+);`))?.[1].trim();
    const src = prop('src') ?? '';
    const range = prop('unicode-range');
    return {
      family: (prop('font-family') ?? '').replace(/"/g, ''),
      url: src.match(/url\("([^"]+)"\)/)?.[1] ?? '',
      format: src.match(/format\("([^"]+)"\)/)?.[1] ?? '',
      weight: prop('font-weight') ?? '400',
      style: prop('font-style') ?? 'normal',
      display: prop('font-display'),
      ranges: range
        ? range.split(',').map((r) => {
            const [lo, hi] = r.trim().replace(/^U\+/i, '').split('-');
            return [parseInt(lo, 16), parseInt(hi ?? lo, 16)] as [number, number];
          })
        : null,
    };
  });
}

describe('fonts and their style sheet', () => {
  let faces: FontFaceRule[];
  beforeAll(async () => {
    faces = parseFontFaces(await readFile(path.join(root, 'assets', 'styles', '00-fonts.css'), 'utf8'));
  });

  it('writes every served font path', async () => {
    for (const p of SERVED_FONT_PATHS) expect((await stat(servedFile(p))).size, p).toBeGreaterThan(1000);
    expect(SERVED_FONT_PATHS).toContain('/assets/fonts/PTMono-Regular.ttf');
    // Buffer.equals: a deep equality walks a megabyte byte by byte and takes seconds.
    const pdfFont = await readFile(path.join(assets, 'Tinos-Regular.ttf'));
    expect(pdfFont.equals(await readFile(path.join(assets, 'fonts', 'Tinos-Regular.ttf')))).toBe(true);
  });

  it('points every @font-face at a written file whose real format matches its extension and format hint', async () => {
    expect(faces.length).toBeGreaterThan(0);
    for (const face of faces) {
      // The style sheet is served at /assets/style.css: its URLs resolve against /assets/.
      const bytes = await readFile(path.join(assets, face.url));
      const tag = bytes.readUInt32BE(0);
      if (face.url.endsWith('.otf')) {
        expect([face.url, face.format, tag]).toEqual([face.url, 'opentype', 0x4f54544f]);
      } else {
        expect([face.url, face.format, tag]).toEqual([face.url, 'truetype', 0x00010000]);
      }
      expect(face.display, face.url).toBe('block');
    }
  });

  // Chromium's font sanitizer refuses a CFF font whose Name INDEX holds a space or a
  // PostScript delimiter, and then the paper falls back to another face.
  it.each(['CourierPrime-Regular.otf', 'CourierPrime-Bold.otf'])('%s has a valid PostScript name and consistent checksums', async (file) => {
    const font = await readFile(path.join(assets, 'fonts', file));
    const tables = new Map<string, { sum: number; offset: number; length: number }>();
    for (let i = 0; i < font.readUInt16BE(4); i += 1) {
      const rec = 12 + i * 16;
      tables.set(font.toString('latin1', rec, rec + 4), { sum: font.readUInt32BE(rec + 4), offset: font.readUInt32BE(rec + 8), length: font.readUInt32BE(rec + 12) });
    }
    const checksum = (start: number, length: number) => {
      let sum = 0;
      for (let i = 0; i < length; i += 4) {
        const word = Buffer.alloc(4);
        font.copy(word, 0, start + i, Math.min(start + i + 4, start + length));
        sum = (sum + word.readUInt32BE(0)) >>> 0;
      }
      return sum;
    };
    const cff = tables.get('CFF ')!;
    const index = cff.offset + font[cff.offset + 2];
    const count = font.readUInt16BE(index);
    const offSize = font[index + 2];
    expect([count, offSize]).toEqual([1, 1]);
    const dataStart = index + 3 + 2 * offSize - 1;
    const name = font.toString('latin1', dataStart + font[index + 3], dataStart + font[index + 4]);
    expect(name).toMatch(/^[!-~]+$/);
    expect(name).not.toMatch(/[[\](){}<>/%]/);
    expect(checksum(cff.offset, cff.length)).toBe(cff.sum);
    expect(checksum(0, font.length)).toBe(0xb1b0afba);
  });

  it.each([
    ['Courier Prime', '400', 'normal'],
    ['Courier Prime', '700', 'normal'],
    ['Tinos', '400', 'normal'],
    ['Tinos', '700', 'normal'],
    ['Anonymous Pro', '400', 'normal'],
    ['PT Mono', '400', 'normal'],
    ['PT Sans', '400', 'normal'],
    ['PT Sans', '700', 'normal'],
    ['PT Sans', '400', 'italic'],
    ['PT Sans Narrow', '400', 'normal'],
    ['PT Sans Narrow', '700', 'normal'],
    ['Old Standard TT', '400', 'normal'],
    ['Old Standard TT', '700', 'normal'],
    ['Old Standard TT', '400', 'italic'],
  ])('declares %s %s %s', (family, weight, style) => {
    expect(faces.filter((f) => f.family === family && f.weight === weight && f.style === style && f.ranges === null)).toHaveLength(1);
  });

  // Which file draws a character of the composite paper face, as the browser picks it.
  const compositeFile = (code: number, weight: string) =>
    faces
      .filter((f) => f.family === 'Typewriter Pica CYR' && f.weight === weight)
      .filter((f) => f.ranges?.some(([lo, hi]) => code >= lo && code <= hi))
      .map((f) => f.url);

  it.each([
    ['A', 0x41, '400', ['fonts/CourierPrime-Regular.otf']],
    ['é', 0xe9, '400', ['fonts/CourierPrime-Regular.otf']],
    ['Ș', 0x218, '400', ['fonts/CourierPrime-Regular.otf']],
    ['ẞ', 0x1e9e, '400', ['fonts/CourierPrime-Regular.otf']],
    ['em dash', 0x2014, '400', ['fonts/CourierPrime-Regular.otf']],
    ['euro', 0x20ac, '400', ['fonts/CourierPrime-Regular.otf']],
    ['Ж', 0x416, '400', ['fonts/Tinos-Regular.ttf']],
    ['Ԁ', 0x500, '400', ['fonts/Tinos-Regular.ttf']],
    ['№', 0x2116, '400', ['fonts/Tinos-Regular.ttf']],
    ['→', 0x2192, '400', ['fonts/Tinos-Regular.ttf']],
    ['Armenian Ayb', 0x531, '400', []],
    ['A bold', 0x41, '700', ['fonts/CourierPrime-Bold.otf']],
    ['Ж bold', 0x416, '700', ['fonts/Tinos-Bold.ttf']],
    ['ẞ bold', 0x1e9e, '700', []],
  ])('draws %s (code point %i) in the composite face, weight %s, from %j', (_label, code, weight, files) => {
    expect(compositeFile(code, weight)).toEqual(files);
  });

  it('ships the licence texts for every face', async () => {
    const text = await readFile(path.join(assets, 'fonts', 'OFL.txt'), 'utf8');
    expect(text).toContain('SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007');
    expect(text).toContain('OTHER DEALINGS IN THE FONT SOFTWARE.');
    expect(text).toContain('ParaType Free Font License');
    for (const name of ['CourierPrime-Regular.otf', 'PTMono-Regular.ttf', 'OldStandardTT-Italic.ttf', 'Tinos-Bold.ttf', 'AnonymousPro-Regular.ttf']) {
      expect(text).toContain(name);
    }
  });

  it('names the Debian package to install when a source font is missing', async () => {
    const empty = await mkdtemp(path.join(tmpdir(), 'folioloom-nofonts-'));
    try {
      await expect(writeFonts(path.join(empty, 'out'), { systemRoot: empty })).rejects.toThrow(/fonts-courier-prime/);
    } finally {
      await rm(empty, { recursive: true, force: true });
    }
  });
});

function pngSize(bytes: Buffer) {
  expect(bytes.subarray(1, 4).toString('ascii')).toBe('PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

describe('images', () => {
  const site = path.join(root, 'assets', 'site');

  it.each([
    ['icon-192.png', 192, 192],
    ['icon-512.png', 512, 512],
    ['apple-touch-icon.png', 180, 180],
    ['og-image.png', 1200, 630],
  ])('%s is %i × %i', async (name, width, height) => {
    expect(pngSize(await readFile(path.join(site, name)))).toEqual([width, height]);
  });

  it.each([16, 22, 24, 32, 48, 64, 128, 256, 512])('the desktop icon theme has the icon at %i pixels', async (size) => {
    const file = path.join(root, 'assets', 'icons', 'hicolor', `${size}x${size}`, 'apps', 'app.folioloom.png');
    expect(pngSize(await readFile(file))).toEqual([size, size]);
  });

  it('favicon.ico holds 16, 32 and 48 pixel images', async () => {
    const ico = await readFile(path.join(site, 'favicon.ico'));
    expect([ico.readUInt16LE(0), ico.readUInt16LE(2)]).toEqual([0, 1]);
    const sizes = Array.from({ length: ico.readUInt16LE(4) }, (_, i) => ico[6 + i * 16] || 256);
    expect(sizes.sort((a, b) => a - b)).toEqual([16, 32, 48]);
  });

  it.each([
    'assets/images/lockup-horizontal-dark.svg',
    'assets/images/lockup-horizontal-light.svg',
    'assets/images/lockup-stacked-dark.svg',
    'assets/images/lockup-stacked-light.svg',
    'assets/site/favicon.svg',
    'assets/icons/hicolor/scalable/apps/app.folioloom.svg',
  ])('%s draws its letters as outlines, needing no installed font', async (file) => {
    const svg = await readFile(path.join(root, file), 'utf8');
    expect(svg).toMatch(/^<svg xmlns="http:\/\/www.w3.org\/2000\/svg" viewBox="[\d. ]+"/);
    expect(svg).not.toMatch(/<text|font-family|@font-face|<image|href=/);
    expect(svg).toMatch(/<path d="M/);
  });

  it('the web manifest lists icons that exist, with their real sizes', async () => {
    const manifest = JSON.parse(await readFile(path.join(site, 'site.webmanifest'), 'utf8'));
    expect(manifest).toMatchObject({ name: 'folioloom', background_color: '#2a241c', theme_color: '#2a241c' });
    for (const icon of manifest.icons as Array<{ src: string; sizes: string; type: string }>) {
      const bytes = await readFile(path.join(site, icon.src));
      if (icon.type === 'image/png') expect(pngSize(bytes).join('x')).toBe(icon.sizes);
    }
  });
});
