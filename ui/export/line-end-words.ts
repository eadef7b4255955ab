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

const LINE_END_HYPHEN = /(\S*\p{L})-\n\s*(\p{L}\S*)/gu;

/** The languages of the words that end lines with a hyphen or run to the paper's edge: the lists an export needs. */
export function languagesAtLineEnds(texts: readonly string[]): ExportLanguage[] {
  const found = new Set<ExportLanguage>();
  for (const text of texts) {
    for (const match of text.matchAll(LINE_END_HYPHEN)) {
      const language = wordLanguage(bareWord(match[1]!) + bareWord(match[2]!));
      if (language) found.add(language);
    }
    for (const line of text.split('\n')) {
      if (line.length < SHEET_COLS) continue;
      const language = wordLanguage(bareWord(line.slice(line.lastIndexOf(' ') + 1)));
      if (language) found.add(language);
    }
  }
  return [...found].sort();
}

const usageKey = (word: string): string => listSpelling(word.toLowerCase());

/** How often each word stands inside a line of the texts (a word broken at a line end is not counted). */
export function wordUsage(texts: readonly string[]): Map<string, number> {
  const usage = new Map<string, number>();
  for (const text of texts) {
    for (const line of text.split('\n')) {
      const tokens = line.split(/\s+/).filter((token) => token !== '');
      if (tokens.at(-1)?.endsWith('-')) tokens.pop();
      for (const token of tokens) {
        const word = bareWord(token);
        if (word !== '') usage.set(usageKey(word), (usage.get(usageKey(word)) ?? 0) + 1);
      }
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
  const languages = languagesAtLineEnds(texts);
  if (languages.length === 0) return PLAIN_LINE_ENDS;
  const lists: Partial<Record<ExportLanguage, WordList>> = {};
  for (const language of languages) {
    const list = await wordLists(language);
    if (list) lists[language] = list;
  }
  return judgeLineEnds(lists, wordUsage(texts));
}
