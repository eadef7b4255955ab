// Expands Debian's Hunspell dictionaries (a stem with affix flags per line, and the
// affix rules) into the sorted lists of whole words the exports look words up in when
// they decide whether a hyphen at a line end splits a word or joins a compound. The
// lists are front-coded in blocks: a word is written as the number of leading
// characters it shares with the word before and the rest, and every block starts with
// a whole word, so a reader can binary-search the block starts and decode one block.
import { createHash } from 'node:crypto';
import { cp, mkdir, readFile, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const HUNSPELL = '/usr/share/hunspell';

/** The languages the exports tell apart, each from its Debian package. */
export const WORD_LISTS = Object.freeze([
  Object.freeze({ language: 'en', source: 'en_US', debianPackage: 'hunspell-en-us', licence: { file: '/usr/share/doc/hunspell-en-us/copyright' } }),
  Object.freeze({
    language: 'ru',
    source: 'ru_RU',
    debianPackage: 'hunspell-ru',
    licence: { file: '/usr/share/doc/hunspell-ru/copyright', stanza: 'Files: dictionaries/ru_RU/*' },
  }),
]);

export const WORDS_PER_BLOCK = 32;
/** A shared prefix is written as one character from '0' up; longer shares are cut to this. */
export const MAX_SHARED = 60;

export const SERVED_WORD_LIST_PATHS = Object.freeze([
  ...WORD_LISTS.map((list) => `/assets/words/${list.language}.txt`),
  '/assets/words/LICENSES.txt',
]);

/**
 * The form words are kept and looked up in: the typographic apostrophe as the
 * dictionary writes it, and ё as е (the Russian list spells words with е only).
 */
export function normalizeWord(word) {
  return word.replace(/\u2019/g, "'").replace(/ё/g, 'е').replace(/Ё/g, 'Е');
}

/** The suffix and prefix rules of an affix file, by flag; the other directives are not needed. */
export function parseAffixes(text) {
  const lines = text.split('\n');
  const rules = new Map();
  let onlyInCompound = null;
  for (let i = 0; i < lines.length; i++) {
    const fields = lines[i].trim().split(/\s+/);
    if (fields[0] === 'ONLYINCOMPOUND') onlyInCompound = fields[1];
    if ((fields[0] !== 'SFX' && fields[0] !== 'PFX') || fields.length !== 4 || !/^[YN]$/.test(fields[2])) continue;
    const suffix = fields[0] === 'SFX';
    const entries = [];
    const count = Number(fields[3]);
    for (let k = 1; k <= count; k++) {
      const rule = lines[i + k].trim().split(/\s+/);
      const strip = rule[2] === '0' ? '' : rule[2];
      const add = (rule[3] === '0' ? '' : rule[3]).split('/')[0];
      const condition = rule[4] ?? '.';
      entries.push({ strip, add, matches: conditionTest(condition, suffix) });
    }
    i += count;
    rules.set(fields[1], { suffix, cross: fields[2] === 'Y', entries, byEnd: suffix ? entriesByLastChar(entries, lines.slice(i - count + 1, i + 1)) : null });
  }
  return { rules, onlyInCompound };
}

/**
 * Suffix entries grouped by the last character their condition asks of the stem, so a
 * stem is tried only against entries that can match it (a Russian flag has hundreds).
 */
function entriesByLastChar(entries, ruleLines) {
  const byEnd = new Map();
  const any = [];
  entries.forEach((entry, k) => {
    const condition = ruleLines[k].trim().split(/\s+/)[4] ?? '.';
    const set = /\[([^\]^]+)\]$/.exec(condition);
    const ends = set ? [...set[1]] : /[^\].]$/.test(condition) ? [condition.at(-1)] : null;
    if (!ends) any.push(entry);
    for (const end of ends ?? []) byEnd.set(end, [...(byEnd.get(end) ?? []), entry]);
  });
  for (const [end, list] of byEnd) byEnd.set(end, [...list, ...any]);
  return (stem) => byEnd.get(stem.at(-1)) ?? any;
}

/** A rule's condition: a pattern of characters and [sets] that the stem must end (suffix) or begin (prefix) with. */
function conditionTest(condition, suffix) {
  if (condition === '.') return () => true;
  const pattern = new RegExp(suffix ? `(?:${condition})$` : `^(?:${condition})`, 'u');
  return (stem) => pattern.test(stem);
}

/** Every word form the dictionary accepts without compounding. */
export function expandDictionary(dicText, affixes) {
  const words = new Set();
  const lines = dicText.split('\n');
  for (let i = 1; i < lines.length; i++) {
    const line = lines[i].trim();
    if (line === '') continue;
    const slash = line.indexOf('/');
    const stem = slash < 0 ? line : line.slice(0, slash);
    const flags = slash < 0 ? [] : [...line.slice(slash + 1).split(/\s/)[0]];
    if (affixes.onlyInCompound && flags.includes(affixes.onlyInCompound)) continue;
    words.add(stem);
    const crossing = [];
    for (const flag of flags) {
      const rule = affixes.rules.get(flag);
      if (!rule?.suffix) continue;
      for (const entry of rule.byEnd(stem)) {
        if (!stem.endsWith(entry.strip) || !entry.matches(stem)) continue;
        const word = stem.slice(0, stem.length - entry.strip.length) + entry.add;
        words.add(word);
        if (rule.cross) crossing.push(word);
      }
    }
    for (const flag of flags) {
      const rule = affixes.rules.get(flag);
      if (!rule || rule.suffix) continue;
      for (const base of rule.cross ? [stem, ...crossing] : [stem]) {
        for (const entry of rule.entries) {
          if (base.startsWith(entry.strip) && entry.matches(base)) words.add(entry.add + base.slice(entry.strip.length));
        }
      }
    }
  }
  return words;
}

/** Sorted in UTF-16 order (the order the reader compares in), front-coded in blocks. */
export function encodeWordList(words) {
  const sorted = [...new Set([...words].map(normalizeWord))].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  const lines = [];
  let previous = '';
  sorted.forEach((word, i) => {
    let shared = 0;
    if (i % WORDS_PER_BLOCK !== 0) {
      while (shared < MAX_SHARED && shared < previous.length && shared < word.length && previous[shared] === word[shared]) shared++;
    }
    lines.push(String.fromCharCode(48 + shared) + word.slice(shared));
    previous = word;
  });
  return lines.join('\n');
}

async function readSource(file, debianPackage) {
  try {
    return await readFile(file, 'utf8');
  } catch {
    throw new Error(`${file} is missing: install the Debian package ${debianPackage}`);
  }
}

async function licenceText(list) {
  const text = await readSource(list.licence.file, list.debianPackage);
  if (!list.licence.stanza) return text;
  const start = text.indexOf(list.licence.stanza);
  if (start < 0) throw new Error(`${list.licence.file} no longer names ${list.licence.stanza}`);
  const end = text.indexOf('\nFiles:', start + list.licence.stanza.length);
  return text.slice(start, end < 0 ? undefined : end);
}

/**
 * Writes words/<language>.txt for every language and words/LICENSES.txt into
 * `outAssetsDir`. Expanding the Russian dictionary takes seconds, so the lists are kept
 * in `cacheDir` (when given) under a key of their sources and this script, and copied
 * from there while neither changes.
 */
export async function writeWordLists(outAssetsDir, { cacheDir } = {}) {
  const out = path.join(outAssetsDir, 'words');
  const sources = [];
  for (const list of WORD_LISTS) {
    const dic = await readSource(path.join(HUNSPELL, `${list.source}.dic`), list.debianPackage);
    const aff = await readSource(path.join(HUNSPELL, `${list.source}.aff`), list.debianPackage);
    sources.push({ list, dic, aff, licence: await licenceText(list) });
  }
  const key = createHash('sha256');
  key.update(await readFile(fileURLToPath(import.meta.url)));
  for (const source of sources) key.update(source.dic).update(source.aff).update(source.licence);
  const cached = cacheDir ? path.join(cacheDir, key.digest('hex').slice(0, 16)) : null;
  if (cached && existsSync(path.join(cached, 'LICENSES.txt'))) {
    await cp(cached, out, { recursive: true });
    return;
  }
  const target = cached ?? out;
  await mkdir(target, { recursive: true });
  const licences = [];
  for (const { list, dic, aff, licence } of sources) {
    await writeFile(path.join(target, `${list.language}.txt`), encodeWordList(expandDictionary(dic, parseAffixes(aff))));
    licences.push(`words/${list.language}.txt: expanded from ${list.source} of the Debian package ${list.debianPackage}\n\n${licence}`);
  }
  // the licences last: their presence marks a complete cache entry
  await writeFile(path.join(target, 'LICENSES.txt'), `${licences.join('\n\n----\n\n')}\n`);
  if (cached) await cp(cached, out, { recursive: true });
}
