#!/usr/bin/env node
// Draws the program's mark and wordmark as plain SVG. Letters are real outlines
// taken from the font files (through sfnt.mjs), so no logo depends on a font being
// installed where it is shown. Writes the four lockups to assets/images/, the
// favicon to assets/site/, the desktop's scalable icon to assets/icons/, and the
// sources of the raster images (app icons, the square touch icon and the social
// card) to a folder given on the command line, from which render-images.sh makes
// the PNG and ICO files.
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { advanceWidth, contoursToPath, glyphContours, glyphIndex, openSfnt, unitsPerEm } from './sfnt.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

export const COLOURS = Object.freeze({ desk: '#2a241c', paper: '#f2ead8', ink: '#2a2622', ribbon: '#8b1e1e', platen: '#17130e', knob: '#4a4036' });

const FACES = {
  wordmark: '/usr/share/fonts/truetype/fonts-oldstandard/OldStandard-Regular.ttf',
  tagline: '/usr/share/fonts/truetype/fonts-oldstandard/OldStandard-Italic.ttf',
  slug: '/usr/share/fonts/truetype/paratype/PTM75F.ttf',
};
const FACE_PACKAGES = { wordmark: 'fonts-oldstandard', tagline: 'fonts-oldstandard', slug: 'fonts-paratype' };

async function loadFaces() {
  const faces = {};
  for (const [key, file] of Object.entries(FACES)) {
    try {
      faces[key] = openSfnt(await readFile(file));
    } catch (err) {
      throw new Error(`${file} could not be read (${err instanceof Error ? err.message : String(err)}); install the Debian package ${FACE_PACKAGES[key]}`);
    }
  }
  return faces;
}

/**
 * Sets a line of text as one path: `size` is the em size in SVG units, (x, y) the
 * start of the baseline, `tracking` extra space between letters in em.
 * Returns the path data, the advance width and the ink bounds.
 */
export function setLine(font, text, size, x, y, tracking = 0) {
  const scale = size / unitsPerEm(font);
  let pen = x;
  let d = '';
  let top = Infinity;
  let bottom = -Infinity;
  let left = Infinity;
  let right = -Infinity;
  [...text].forEach((ch, i) => {
    const glyph = glyphIndex(font, ch);
    const contours = glyphContours(font, glyph);
    d += contoursToPath(contours, scale, pen, y);
    for (const c of contours) {
      for (const p of c) {
        top = Math.min(top, y - p.y * scale);
        bottom = Math.max(bottom, y - p.y * scale);
        left = Math.min(left, pen + p.x * scale);
        right = Math.max(right, pen + p.x * scale);
      }
    }
    pen += advanceWidth(font, glyph) * scale + (i < text.length - 1 ? tracking * size : 0);
  });
  return { d, width: pen - x, bounds: { left, right, top, bottom } };
}

/** The icon's name in the desktop's icon theme: the desktop entry's own name. */
const DESKTOP_ICON = 'app.folioloom';

const fmt = (v) => String(Math.round(v * 100) / 100);

/**
 * The mark on a 64-unit square: a sheet standing in the machine behind the
 * platen, one letter struck on it in ink above the red half of the ribbon.
 * `tile` false leaves out the desk-coloured rounded square (full bleed instead).
 */
export function markGroup(faces, { tile = 'rounded' } = {}) {
  const c = COLOURS;
  const background =
    tile === 'rounded'
      ? `<rect width="64" height="64" rx="13" fill="${c.desk}"/>`
      : `<rect width="64" height="64" fill="${c.desk}"/>`;
  // The struck letter, a touch off square as a real strike lands.
  const letter = setLine(faces.slug, 'f', 34, 0, 0);
  const cx = (letter.bounds.left + letter.bounds.right) / 2;
  const cy = (letter.bounds.top + letter.bounds.bottom) / 2;
  const place = `translate(${fmt(32.2 - cx)} ${fmt(22.6 - cy)})`;
  return [
    background,
    // The sheet, its top edge a little lighter where the light falls.
    `<rect x="15" y="7" width="34" height="42" rx="1.2" fill="${c.paper}"/>`,
    `<rect x="15" y="7" width="34" height="1.2" rx="0.6" fill="#fffaf0" opacity="0.7"/>`,
    // Ink: a faint spread under the crisp letter.
    `<g transform="${place} rotate(-3 ${fmt(cx)} ${fmt(cy)})">`,
    `<path d="${letter.d}" fill="${c.ink}" opacity="0.18" transform="translate(0.45 0.35)"/>`,
    `<path d="${letter.d}" fill="${c.ink}"/>`,
    '</g>',
    // The ribbon's red half, across the sheet just below the typing line.
    `<rect x="15" y="35.4" width="34" height="3.4" fill="${c.ribbon}"/>`,
    // The platen with its knobs; the sheet disappears into it.
    `<rect x="7" y="43" width="50" height="11" rx="5.5" fill="${c.platen}"/>`,
    `<rect x="10" y="45" width="44" height="1.6" rx="0.8" fill="#5a4d3e" opacity="0.8"/>`,
    `<circle cx="7.5" cy="48.5" r="4.6" fill="${c.knob}"/>`,
    `<circle cx="56.5" cy="48.5" r="4.6" fill="${c.knob}"/>`,
  ].join('');
}

function svg(width, height, body, title) {
  return [
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${fmt(width)} ${fmt(height)}" width="${fmt(width)}" height="${fmt(height)}" role="img" aria-label="${title}">`,
    `<title>${title}</title>`,
    body,
    '</svg>',
    '',
  ].join('\n');
}

const WORDMARK_TRACKING = 0.02;

/** Mark to the left of the wordmark. */
export function horizontalLockup(faces, theme) {
  const colour = theme === 'dark' ? COLOURS.paper : COLOURS.ink;
  const pad = 8;
  const markSize = 64;
  const size = 62;
  const probe = setLine(faces.wordmark, 'folioloom', size, 0, 0, WORDMARK_TRACKING);
  // The letters' ink is centred on the mark.
  const inkHeight = probe.bounds.bottom - probe.bounds.top;
  const baseline = pad + markSize / 2 - inkHeight / 2 - probe.bounds.top;
  const x = pad + markSize + 18 - probe.bounds.left;
  const word = setLine(faces.wordmark, 'folioloom', size, x, baseline, WORDMARK_TRACKING);
  const width = word.bounds.right + pad;
  const height = markSize + pad * 2;
  const body = `<g transform="translate(${pad} ${pad})">${markGroup(faces)}</g>\n<path d="${word.d}" fill="${colour}"/>`;
  return svg(width, height, body, 'folioloom');
}

/** Mark above the wordmark, both centred. */
export function stackedLockup(faces, theme) {
  const colour = theme === 'dark' ? COLOURS.paper : COLOURS.ink;
  const pad = 8;
  const markSize = 96;
  const size = 52;
  const probe = setLine(faces.wordmark, 'folioloom', size, 0, 0, WORDMARK_TRACKING);
  const wordWidth = probe.bounds.right - probe.bounds.left;
  const width = Math.max(markSize, wordWidth) + pad * 2;
  const baseline = pad + markSize + 16 - probe.bounds.top;
  const word = setLine(faces.wordmark, 'folioloom', size, (width - wordWidth) / 2 - probe.bounds.left, baseline, WORDMARK_TRACKING);
  const height = word.bounds.bottom + pad;
  const body = `<g transform="translate(${fmt((width - markSize) / 2)} ${pad}) scale(${markSize / 64})">${markGroup(faces)}</g>\n<path d="${word.d}" fill="${colour}"/>`;
  return svg(width, height, body, 'folioloom');
}

/** The icon alone on its 64-unit square. */
export function icon(faces, tile = 'rounded') {
  return svg(64, 64, markGroup(faces, { tile }), 'folioloom');
}

/** The 1200 × 630 card shown when a link to the product is shared. */
export function socialCard(faces) {
  const width = 1200;
  const height = 630;
  const markSize = 176;
  const size = 150;
  const probe = setLine(faces.wordmark, 'folioloom', size, 0, 0, WORDMARK_TRACKING);
  const tagProbe = setLine(faces.tagline, 'A typewriter for novelists.', 46, 0, 0);
  const wordWidth = probe.bounds.right - probe.bounds.left;
  const gap = 44;
  const groupWidth = markSize + gap + wordWidth;
  const left = (width - groupWidth) / 2;
  const markTop = 170;
  const baseline = markTop + markSize / 2 + (probe.bounds.bottom - probe.bounds.top) / 2 - probe.bounds.bottom;
  const word = setLine(faces.wordmark, 'folioloom', size, left + markSize + gap - probe.bounds.left, baseline, WORDMARK_TRACKING);
  const tagWidth = tagProbe.bounds.right - tagProbe.bounds.left;
  const tag = setLine(faces.tagline, 'A typewriter for novelists.', 46, (width - tagWidth) / 2 - tagProbe.bounds.left, 470);
  const body = [
    `<rect width="${width}" height="${height}" fill="${COLOURS.desk}"/>`,
    `<g transform="translate(${fmt(left)} ${markTop}) scale(${markSize / 64})">${markGroup(faces)}</g>`,
    `<path d="${word.d}" fill="${COLOURS.paper}"/>`,
    `<rect x="${fmt((width - 120) / 2)}" y="402" width="120" height="4" fill="${COLOURS.ribbon}"/>`,
    `<path d="${tag.d}" fill="${COLOURS.paper}" opacity="0.78"/>`,
  ].join('\n');
  return svg(width, height, body, 'folioloom: a typewriter for novelists');
}

/** Writes every SVG; `rasterSourceDir` receives the sources the raster images are made from. */
export async function writeImages(rasterSourceDir) {
  const faces = await loadFaces();
  const images = path.join(root, 'assets', 'images');
  const site = path.join(root, 'assets', 'site');
  await mkdir(images, { recursive: true });
  await mkdir(site, { recursive: true });
  await mkdir(rasterSourceDir, { recursive: true });
  for (const theme of ['dark', 'light']) {
    await writeFile(path.join(images, `lockup-horizontal-${theme}.svg`), horizontalLockup(faces, theme));
    await writeFile(path.join(images, `lockup-stacked-${theme}.svg`), stackedLockup(faces, theme));
  }
  await writeFile(path.join(site, 'favicon.svg'), icon(faces));
  // The desktop's icon theme: named after the desktop entry, so menus and window lists find it.
  const scalable = path.join(root, 'assets', 'icons', 'hicolor', 'scalable', 'apps');
  await mkdir(scalable, { recursive: true });
  await writeFile(path.join(scalable, `${DESKTOP_ICON}.svg`), icon(faces));
  await writeFile(path.join(rasterSourceDir, 'icon.svg'), icon(faces));
  await writeFile(path.join(rasterSourceDir, 'icon-square.svg'), icon(faces, 'square'));
  await writeFile(path.join(rasterSourceDir, 'og-image.svg'), socialCard(faces));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const target = process.argv[2];
  if (!target) {
    process.stderr.write('usage: images.mjs <folder for the raster sources>\n');
    process.exit(2);
  }
  writeImages(target).catch((err) => {
    process.stderr.write(`images: ${err instanceof Error ? err.message : String(err)}\n`);
    process.exit(1);
  });
}
