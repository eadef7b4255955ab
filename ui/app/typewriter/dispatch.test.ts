import { describe, expect, it } from 'vitest';
import { countWords } from './dispatch';

describe('countWords', () => {
  it.each([
    { text: '', words: 0 },
    { text: '   \n\t ', words: 0 },
    { text: 'two words', words: 2 },
    { text: '  leading and trailing  ', words: 3 },
    { text: 'rows\n\n\nof a sheet', words: 4 },
    { text: 'no\u00a0break\u3000ideographic\u2028line', words: 4 },
    { text: 'zero\u200bwidth joins', words: 2 },
    { text: 'pun—ctuation, counts… as one', words: 4 },
  ])('counts $words in $text', ({ text, words }) => {
    expect(countWords(text)).toBe(words);
  });
});
