// Copies the typefaces the document uses out of Debian's font packages into the
// served asset tree, under the names the style sheet and the PDF writer refer to,
// and writes the licence file that has to travel with them.
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fontName, openSfnt, sfntFlavour, withValidCffNames } from './sfnt.mjs';

const COURIER_PRIME = '/usr/share/fonts/opentype/courier-prime';
const CROSCORE = '/usr/share/fonts/truetype/croscore';
const PARATYPE = '/usr/share/fonts/truetype/paratype';
const ANONYMOUS_PRO = '/usr/share/fonts/truetype/anonymous-pro';
const OLD_STANDARD = '/usr/share/fonts/truetype/fonts-oldstandard';

/**
 * Every served face: its served file name under fonts/, the Debian package and
 * file it comes from, and the licence it is distributed under.
 */
export const FONT_FACES = Object.freeze([
  face('Courier Prime', 'CourierPrime-Regular.otf', 'fonts-courier-prime', `${COURIER_PRIME}/Courier Prime.otf`, 'ofl'),
  face('Courier Prime', 'CourierPrime-Bold.otf', 'fonts-courier-prime', `${COURIER_PRIME}/Courier Prime Bold.otf`, 'ofl'),
  face('Anonymous Pro', 'AnonymousPro-Regular.ttf', 'fonts-anonymous-pro', `${ANONYMOUS_PRO}/Anonymous Pro.ttf`, 'ofl'),
  face('PT Mono', 'PTMono-Regular.ttf', 'fonts-paratype', `${PARATYPE}/PTM55F.ttf`, 'paratype'),
  face('PT Sans', 'PTSans-Regular.ttf', 'fonts-paratype', `${PARATYPE}/PTS55F.ttf`, 'paratype'),
  face('PT Sans', 'PTSans-Bold.ttf', 'fonts-paratype', `${PARATYPE}/PTS75F.ttf`, 'paratype'),
  face('PT Sans', 'PTSans-Italic.ttf', 'fonts-paratype', `${PARATYPE}/PTS56F.ttf`, 'paratype'),
  face('PT Sans Narrow', 'PTSansNarrow-Regular.ttf', 'fonts-paratype', `${PARATYPE}/PTN57F.ttf`, 'paratype'),
  face('PT Sans Narrow', 'PTSansNarrow-Bold.ttf', 'fonts-paratype', `${PARATYPE}/PTN77F.ttf`, 'paratype'),
  face('Old Standard TT', 'OldStandardTT-Regular.ttf', 'fonts-oldstandard', `${OLD_STANDARD}/OldStandard-Regular.ttf`, 'ofl'),
  face('Old Standard TT', 'OldStandardTT-Bold.ttf', 'fonts-oldstandard', `${OLD_STANDARD}/OldStandard-Bold.ttf`, 'ofl'),
  face('Old Standard TT', 'OldStandardTT-Italic.ttf', 'fonts-oldstandard', `${OLD_STANDARD}/OldStandard-Italic.ttf`, 'ofl'),
  face('Tinos', 'Tinos-Regular.ttf', 'fonts-croscore', `${CROSCORE}/Tinos-Regular.ttf`, 'ofl'),
  face('Tinos', 'Tinos-Bold.ttf', 'fonts-croscore', `${CROSCORE}/Tinos-Bold.ttf`, 'ofl'),
]);

function face(family, served, debianPackage, source, licence) {
  return Object.freeze({ family, served, debianPackage, source, licence });
}

/** The licence file, served beside the faces. */
export const LICENCE_FILE = 'OFL.txt';

/** The PDF writer embeds this face; it is served once more at the top of the asset folder. */
export const PDF_FONT_FILE = 'Tinos-Regular.ttf';

/** Every path this module writes, as the document requests it. */
export const SERVED_FONT_PATHS = Object.freeze([
  ...FONT_FACES.map((f) => `/assets/fonts/${f.served}`),
  `/assets/fonts/${LICENCE_FILE}`,
  `/assets/${PDF_FONT_FILE}`,
]);

// The full licence texts come from the Debian copyright files of the packages
// that ship them: Anonymous Pro's carries the whole OFL 1.1 with its heading.
const OFL_SOURCE = { debianPackage: 'fonts-anonymous-pro', file: '/usr/share/doc/fonts-anonymous-pro/copyright' };
const PARATYPE_SOURCE = { debianPackage: 'fonts-paratype', file: '/usr/share/doc/fonts-paratype/copyright' };

/**
 * Writes fonts/<face> for every face, fonts/OFL.txt and the PDF writer's copy
 * into `outAssetsDir`. `systemRoot` is where the Debian files are looked up
 * (the machine's root unless a caller points elsewhere).
 */
export async function writeFonts(outAssetsDir, { systemRoot = '/' } = {}) {
  const fontsDir = path.join(outAssetsDir, 'fonts');
  await mkdir(fontsDir, { recursive: true });
  const copyrights = new Map();
  const mended = [];
  for (const f of FONT_FACES) {
    const original = await readPackageFile(systemRoot, f.source, f.debianPackage);
    checkFormat(original, f);
    // Debian's Courier Prime carries "Courier Prime-Regular" as its CFF font name; the
    // space makes Chromium's font sanitizer reject the file outright, so the name is
    // mended in place (space to hyphen). Nothing else in the font changes.
    const { bytes, changed } = withValidCffNames(original);
    if (changed) mended.push(f.served);
    copyrights.set(f.served, fontName(openSfnt(bytes), 0) ?? '');
    await writeFile(path.join(fontsDir, f.served), bytes);
    if (f.served === PDF_FONT_FILE) await writeFile(path.join(outAssetsDir, PDF_FONT_FILE), bytes);
  }
  const ofl = await readPackageFile(systemRoot, OFL_SOURCE.file, OFL_SOURCE.debianPackage);
  const paratype = await readPackageFile(systemRoot, PARATYPE_SOURCE.file, PARATYPE_SOURCE.debianPackage);
  const text = licenceText(copyrights, mended, oflFromDebianCopyright(ofl.toString('utf8')), paraTypeFromDebianCopyright(paratype.toString('utf8')));
  await writeFile(path.join(fontsDir, LICENCE_FILE), text);
}

async function readPackageFile(systemRoot, file, debianPackage) {
  const where = path.join(systemRoot, file);
  try {
    return await readFile(where);
  } catch (err) {
    const reason = err && typeof err === 'object' && 'code' in err ? err.code : String(err);
    throw new Error(`${where} could not be read (${reason}); install the Debian package ${debianPackage} (apt-get install ${debianPackage})`);
  }
}

// A served name's extension tells the browser what to expect; a package that
// changed a face's outline format must stop the build, not ship a mislabelled file.
function checkFormat(bytes, f) {
  const expected = f.served.endsWith('.otf') ? 'cff' : 'truetype';
  const actual = sfntFlavour(bytes);
  if (actual !== expected) {
    const found = actual === null ? 'not a font file' : `${actual === 'cff' ? 'OpenType CFF' : 'TrueType'} outlines`;
    throw new Error(`${f.source} (Debian package ${f.debianPackage}) should hold ${expected === 'cff' ? 'OpenType CFF' : 'TrueType'} outlines for ${f.served} but is ${found}`);
  }
}

/** The lines of one field of a Debian copyright file, continuation marks removed. */
function unfold(lines) {
  return lines.map((l) => (l === ' .' ? '' : l.slice(1))).join('\n').replace(/\s+$/, '');
}

function continuation(lines, from) {
  const out = [];
  for (let i = from; i < lines.length && lines[i].startsWith(' '); i += 1) out.push(lines[i]);
  return out;
}

/** The OFL 1.1 text (heading to disclaimer) out of a Debian copyright file that carries it whole. */
export function oflFromDebianCopyright(copyright) {
  const lines = copyright.split('\n');
  const heading = lines.findIndex((l) => /^ SIL OPEN FONT LICENSE Version 1\.1\b/.test(l));
  if (heading < 1 || !/^ -{20,}$/.test(lines[heading - 1])) throw new Error(`the copyright file of ${OFL_SOURCE.debianPackage} no longer holds the OFL 1.1 text`);
  const text = unfold(continuation(lines, heading - 1));
  if (!text.includes('PERMISSION & CONDITIONS') || !text.endsWith('OTHER DEALINGS IN THE FONT SOFTWARE.')) {
    throw new Error(`the OFL 1.1 text in the copyright file of ${OFL_SOURCE.debianPackage} is incomplete`);
  }
  return text;
}

/** The ParaType Free Font License text out of the fonts-paratype copyright file. */
export function paraTypeFromDebianCopyright(copyright) {
  const lines = copyright.split('\n');
  const field = lines.findIndex((l) => l.trim() === 'License: ParaType-Free-Font-License');
  const text = field < 0 ? '' : unfold(continuation(lines, field + 1));
  if (!text.startsWith('GRANT OF LICENSE') || !text.includes('DISCLAIMER')) {
    throw new Error(`the copyright file of ${PARATYPE_SOURCE.debianPackage} no longer holds the ParaType Free Font License text`);
  }
  return text;
}

function licenceText(copyrights, mended, ofl, paratype) {
  const families = new Map();
  for (const f of FONT_FACES) {
    const entry = families.get(f.family) ?? { licence: f.licence, files: [], notices: new Set() };
    entry.files.push(f.served);
    const notice = copyrights.get(f.served)?.trim();
    if (notice) entry.notices.add(notice.replace(/\s+/g, ' '));
    families.set(f.family, entry);
  }
  const list = (licence) =>
    [...families]
      .filter(([, e]) => e.licence === licence)
      .map(([family, e]) => [`${family}: ${e.files.join(', ')}`, ...[...e.notices].map((n) => `  ${n}`)].join('\n'))
      .join('\n\n');
  const rule = '='.repeat(72);
  return [
    'Fonts distributed with folioloom',
    rule,
    '',
    'The typefaces in this folder (and Tinos-Regular.ttf one folder up, which the',
    'PDF export embeds) are copies of their published font files.',
    ...(mended.length
      ? [
          '',
          `Mended: ${mended.join(', ')}.`,
          'Their internal PostScript name (the CFF Name INDEX) held a space, which web',
          'browsers refuse; it was replaced by a hyphen. Nothing else was changed.',
          'These are Modified Versions in the sense of the licence below and are',
          'distributed under it.',
        ]
      : []),
    '',
    'Under the SIL Open Font License, Version 1.1 (full text below):',
    '',
    list('ofl'),
    '',
    'Under the ParaType Free Font License (full text at the end of this file):',
    '',
    list('paratype'),
    '',
    rule,
    '',
    ofl,
    '',
    rule,
    'ParaType Free Font License',
    rule,
    '',
    paratype,
    '',
  ].join('\n');
}
