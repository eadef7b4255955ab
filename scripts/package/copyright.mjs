#!/usr/bin/env node
// Writes the Debian package's copyright file: folioloom itself, then every library its
// interface bundles (the run-time dependencies in package-lock.json) and the typefaces it
// carries, each with the full licence text that came with it.
// Usage: node scripts/package/copyright.mjs <web build folder> > copyright
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const webRoot = path.resolve(process.argv[2] ?? path.join(root, 'build', 'web'));

function licenceText(folder) {
  const file = readdirSync(folder).find((name) => /^(licen[cs]e|copying)(\.(md|markdown|txt))?$/i.test(name));
  return file ? pointToCommonLicences(readFileSync(path.join(folder, file), 'utf8').trim()) : null;
}

// Debian keeps the GPL's text once, in /usr/share/common-licenses: a library that ships a
// copy of it (beside the licence it is used under) points there instead.
function pointToCommonLicences(text) {
  const at = text.search(/^[ \t]*GNU GENERAL PUBLIC LICENSE[ \t]*\n[ \t]*Version 3/m);
  if (at < 0) return text;
  return `${text.slice(0, at).trimEnd()}\n\nThe GNU General Public License version 3 is in /usr/share/common-licenses/GPL-3.`;
}

const lock = JSON.parse(readFileSync(path.join(root, 'package-lock.json'), 'utf8'));
const libraries = new Map();
for (const [where, entry] of Object.entries(lock.packages)) {
  if (!where || entry.dev) continue;
  const name = where.slice(where.lastIndexOf('node_modules/') + 'node_modules/'.length);
  const key = `${name} ${entry.version}`;
  if (libraries.has(key)) continue;
  libraries.set(key, { name, version: entry.version, licence: entry.license ?? 'unknown', text: licenceText(path.join(root, where)) });
}
const sorted = [...libraries.values()].sort((a, b) => a.name.localeCompare(b.name) || a.version.localeCompare(b.version));

const rule = (title) => `${title}\n${'-'.repeat(title.length)}\n`;
const lines = [
  'folioloom',
  'Homepage: https://folioloom.app/',
  '',
  rule('folioloom itself'),
  'Copyright: the folioloom authors.',
  'No licence to redistribute folioloom has been declared: all rights reserved.',
  '',
  rule('Parts built into the program'),
  'The interface bundles these libraries, each under its own licence (full texts below):',
  '',
  ...sorted.map((lib) => `  ${lib.name} ${lib.version}: ${lib.licence}`),
  '',
  'The typefaces are copies of the files in Debian\'s font packages, under the SIL Open Font',
  'License 1.1; their notices and the licence text follow the libraries\' texts.',
  '',
];
for (const lib of sorted) {
  lines.push(rule(`${lib.name} ${lib.version} (${lib.licence})`));
  lines.push(lib.text ?? `The package carries no licence file; its package.json names ${lib.licence}.`, '');
}
lines.push(rule('Typefaces'), readFileSync(path.join(webRoot, 'assets', 'fonts', 'OFL.txt'), 'utf8').trim(), '');
process.stdout.write(lines.join('\n'));
