export const WORD_LISTS: ReadonlyArray<{ readonly language: string; readonly source: string; readonly debianPackage: string }>;
export const WORDS_PER_BLOCK: number;
export const MAX_SHARED: number;
export const SERVED_WORD_LIST_PATHS: readonly string[];
export function normalizeWord(word: string): string;
export interface Affixes {
  readonly rules: ReadonlyMap<string, unknown>;
  readonly onlyInCompound: string | null;
}
export function parseAffixes(text: string): Affixes;
export function expandDictionary(dicText: string, affixes: Affixes): Set<string>;
export function encodeWordList(words: Iterable<string>): string;
export function writeWordLists(outAssetsDir: string, options?: { cacheDir?: string }): Promise<void>;
