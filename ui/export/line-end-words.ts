// Deciding the words at line ends: "sur-" above "prisingly" is one word the typist broke,
// "self-" above "aware" a compound. The book's own usage speaks first (the writer who
// writes "well-known" inside lines means it at a line end too); then the language's word
// list: the pieces are joined when the joined word is known and the hyphenated one is not.
import { SHEET_COLS } from '../core';
import type { ExportLanguage } from './document';
import { bareWord, PLAIN_LINE_ENDS, type LineEndWords } from './paragraphs';
import { knowsWord, listSpelling, readWordList, type WordList } from './word-list';

/** Fetches a language's word list as the build wrote it. */
export type LoadWordList = (language: ExportLanguage) => Promise<string>;
/** A language's word list once read, or null when it could not be had. */
export type WordLists = (language: ExportLanguage) => Promise<WordList | null>;

/** Each list is read once; one that could not be fetched is tried again at the next export. */
export function cachedWordLists(load: LoadWordList): WordLists {
  const lists = new Map<ExportLanguage, Promise<WordList | null>>();
  return (language) => {
    let list = lists.get(language);
    if (!list) {
      list = load(language).then(readWordList, () => {
        lists.delete(language);
        return null;
      });
      lists.set(language, list);
    }
    return list;
  };
}

const CYRILLIC = /^[\p{Script=Cyrillic}'’]+$/u;
const LATIN = /^[\p{Script=Latin}'’]+$/u;

/** The language whose list can judge a word: its letters all Cyrillic or all Latin. */
export function wordLanguage(word: string): ExportLanguage | null {
  if (CYRILLIC.test(word)) return 'ru';
  if (LATIN.test(word)) return 'en';
  return null;
}

/** The pieces of a word at a line end: before the hyphen or the paper's edge, and on the next line. */
export interface LineEndPair {
  before: string;
  after: string;
  /** Broken with a hyphen; otherwise the line ran to the paper's last column. */
  hyphen: boolean;
}

const FIRST_LETTER = /^\p{L}/u;
const LAST_LETTER = /\p{L}$/u;

/**
 * Every word broken at a line end in the texts: after a hyphen, or at the paper's last column.
 * The next line may lie below a blank one (a double-spaced typescript) or on the next sheet.
 */
export function lineEndPairs(texts: readonly string[]): LineEndPair[] {
  const pairs: LineEndPair[] = [];
  const text = texts.join('\n');
  for (let end = text.indexOf('\n'); end >= 0; end = text.indexOf('\n', end + 1)) {
    const start = text.lastIndexOf('\n', end - 1) + 1;
    const hyphen = text.charCodeAt(end - 1) === 0x2d;
    if (!hyphen && end - start < SHEET_COLS) continue;
    const head = text.slice(Math.max(start, text.lastIndexOf(' ', end - 1) + 1), hyphen ? end - 1 : end);
    if (!LAST_LETTER.test(head)) continue;
    let from = end + 1;
    while (text.charCodeAt(from) === 0x20 || text.charCodeAt(from) === 0x0a) from++;
    let stop = from;
    while (stop < text.length && !/\s/.test(text.charAt(stop))) stop++;
    const tail = text.slice(from, stop);
    if (!FIRST_LETTER.test(tail)) continue;
    pairs.push({ before: bareWord(head), after: bareWord(tail), hyphen });
  }
  return pairs;
}

/** The languages of the words broken at line ends: the lists an export needs. */
export function languagesAtLineEnds(texts: readonly string[]): ExportLanguage[] {
  const found = new Set<ExportLanguage>();
  for (const pair of lineEndPairs(texts)) {
    const language = wordLanguage(pair.before + pair.after);
    if (language) found.add(language);
  }
  return [...found].sort();
}

const usageKey = (word: string): string => listSpelling(word.toLowerCase());

/**
 * How often words stand inside a line of the texts (a word broken at a line end is not
 * counted); only the words asked for are counted, when a list of them is given.
 */
export function wordUsage(texts: readonly string[], only?: ReadonlySet<string>): Map<string, number> {
  const usage = new Map<string, number>();
  let shortest = 0;
  let longest = Number.POSITIVE_INFINITY;
  if (only) {
    const lengths = [...only].map((word) => word.length);
    shortest = Math.min(...lengths);
    longest = Math.max(...lengths);
  }
  const count = (token: string) => {
    const word = bareWord(token);
    if (word === '') return;
    const key = usageKey(word);
    if (!only || only.has(key)) usage.set(key, (usage.get(key) ?? 0) + 1);
  };
  for (const text of texts) {
    // one pass over the characters; a token is only cut out when its length could make a word asked for
    let start = 0;
    for (let at = 0; at <= text.length; at++) {
      const code = at < text.length ? text.charCodeAt(at) : 0x0a;
      if (code !== 0x20 && code !== 0x0a) continue;
      const length = at - start;
      // quotes, brackets and stops around a word make it at most a few characters longer; a word broken at the line end is no use
      const broken = code === 0x0a && text.charCodeAt(at - 1) === 0x2d;
      if (length > 0 && length >= shortest && length <= longest + 8 && !broken) count(text.slice(start, at));
      start = at + 1;
    }
  }
  return usage;
}

export function judgeLineEnds(lists: Partial<Record<ExportLanguage, WordList>>, usage: ReadonlyMap<string, number>): LineEndWords {
  const listFor = (word: string): WordList | undefined => {
    const language = wordLanguage(word);
    return language ? lists[language] : undefined;
  };
  return {
    hyphenBreaksWord(before, after) {
      const joined = before + after;
      const hyphenated = `${before}-${after}`;
      const usedJoined = usage.get(usageKey(joined)) ?? 0;
      const usedHyphenated = usage.get(usageKey(hyphenated)) ?? 0;
      if (usedJoined !== usedHyphenated) return usedJoined > usedHyphenated;
      const list = listFor(joined);
      return list !== undefined && knowsWord(list, joined) && !knowsWord(list, hyphenated);
    },
    edgeBreaksWord(before, after) {
      const joined = before + after;
      if ((usage.get(usageKey(joined)) ?? 0) > 0) return true;
      const list = listFor(joined);
      // two whole words that make no word together stay two; anything else is a word broken at the edge
      return !(list && knowsWord(list, before) && knowsWord(list, after) && !knowsWord(list, joined));
    },
  };
}

/** The judge for these texts, with the word lists of the languages at their line ends. */
export async function lineEndWordsFor(texts: readonly string[], wordLists: WordLists): Promise<LineEndWords> {
  const pairs = lineEndPairs(texts);
  const languages = new Set(pairs.map((pair) => wordLanguage(pair.before + pair.after)).filter((language) => language !== null));
  if (pairs.length === 0) return PLAIN_LINE_ENDS;
  const lists: Partial<Record<ExportLanguage, WordList>> = {};
  for (const language of [...languages].sort()) {
    const list = await wordLists(language);
    if (list) lists[language] = list;
  }
  const asked = new Set(pairs.flatMap((pair) => [usageKey(pair.before + pair.after), usageKey(`${pair.before}-${pair.after}`)]));
  return judgeLineEnds(lists, wordUsage(texts, asked));
}
