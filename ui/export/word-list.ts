// A language's list of known words, as the build writes it (scripts/assets/word-lists.mjs):
// sorted, one word a line, each line the count of leading characters shared with the
// word before (one character from '0' up) and the rest; every block of lines starts
// with a whole word. Looking a word up binary-searches the block starts and decodes one
// block, so the list stays one string in memory however many words it holds.

const WORDS_PER_BLOCK = 32;
const SHARED_BASE = 48;

export interface WordList {
  readonly text: string;
  /** Where each block's first line starts. */
  readonly blocks: Uint32Array;
}

export function readWordList(text: string): WordList {
  const starts: number[] = [];
  let line = 0;
  for (let at = 0; at < text.length; ) {
    if (line % WORDS_PER_BLOCK === 0) starts.push(at);
    const end = text.indexOf('\n', at);
    at = end < 0 ? text.length : end + 1;
    line++;
  }
  return { text, blocks: Uint32Array.from(starts) };
}

function lineEnd(text: string, from: number): number {
  const end = text.indexOf('\n', from);
  return end < 0 ? text.length : end;
}

/** The spelling the lists keep: the typographic apostrophe as the plain one, ё as е. */
export function listSpelling(word: string): string {
  return word.replace(/\u2019/g, "'").replace(/ё/g, 'е').replace(/Ё/g, 'Е');
}

function holds(list: WordList, word: string): boolean {
  const { text, blocks } = list;
  if (blocks.length === 0) return false;
  let low = 0;
  let high = blocks.length - 1;
  // the last block whose first word is not after the word
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    const start = blocks[middle]!;
    if (text.slice(start + 1, lineEnd(text, start)) <= word) low = middle;
    else high = middle - 1;
  }
  let at = blocks[low]!;
  let previous = '';
  for (let n = 0; n < WORDS_PER_BLOCK && at < text.length; n++) {
    const end = lineEnd(text, at);
    const current = previous.slice(0, text.charCodeAt(at) - SHARED_BASE) + text.slice(at + 1, end);
    if (current === word) return true;
    if (current > word) return false;
    previous = current;
    at = end + 1;
  }
  return false;
}

/** Whether the list knows the word as written, in lower case, or (a word in capitals) with only its first letter capital. */
export function knowsWord(list: WordList, word: string): boolean {
  const spelled = listSpelling(word);
  if (spelled === '') return false;
  if (holds(list, spelled)) return true;
  const lower = spelled.toLowerCase();
  if (lower !== spelled && holds(list, lower)) return true;
  const capital = lower.charAt(0).toUpperCase() + lower.slice(1);
  return capital !== spelled && holds(list, capital);
}
