import { describe, expect, it } from 'vitest';
import { cachedWordLists, judgeLineEnds, languagesAtLineEnds, lineEndWordsFor, wordUsage } from './line-end-words';
import { readWordList } from './word-list';

/** A word list as the build writes it, each word whole. */
const listOf = (...words: string[]) => readWordList([...words].sort().map((word) => `0${word}`).join('\n'));

const english = listOf('surprisingly', 'self', 'aware', 'some', 'thing', 'something', 'harbor', 'the', 'cat');
const russian = listOf('переправы', 'пере', 'удивительно', 'еще');

describe('hyphens and breaks at line ends', () => {
  const judge = judgeLineEnds({ en: english, ru: russian }, new Map());

  it.each([
    ['sur', 'prisingly', true, 'the joined word is known, its pieces are not'],
    ['some', 'thing', true, 'the joined word is known, even where each piece is a word too'],
    ['self', 'aware', false, 'a compound: the joined form is no word'],
    ['Sur', 'prisingly', true, 'a capital at the start of a sentence'],
    ['пере', 'правы', true, 'Russian, from the Russian list'],
    ['Анна', 'belle', false, 'a word of two alphabets is left as typed'],
    ['Zork', 'man', false, 'an unknown word keeps its hyphen'],
  ])('%s- / %s joins: %s (%s)', (before, after, joins) => {
    expect(judge.hyphenBreaksWord(before, after)).toBe(joins);
  });

  it('lets the book itself say how the writer spells a word inside lines', () => {
    const usage = wordUsage(['a self-aware man, so self-aware', 'the selfaware-', 'ness of it']);
    expect(usage.get('self-aware')).toBe(2);
    // the hyphenated line end itself is not counted as use
    expect(usage.has('selfaware-')).toBe(false);
    const byBook = judgeLineEnds({ en: english }, wordUsage(['some-thing and some-thing again', 'Zorkman knew Zorkman']));
    expect(byBook.hyphenBreaksWord('some', 'thing')).toBe(false);
    expect(byBook.hyphenBreaksWord('Zork', 'man')).toBe(true);
  });

  it('judges a double-spaced typescript by the book\'s usage as a single-spaced one', async () => {
    const noLists = cachedWordLists(async () => {
      throw new Error('offline');
    });
    const judge = await lineEndWordsFor(['Zorkman came; (Zorkman).\n\nThen Zork-\n\nman left.'], noLists);
    expect(judge.hyphenBreaksWord('Zork', 'man')).toBe(true);
  });

  it.each([
    ['harbo', 'r', true],
    ['the', 'cat', false],
    ['ferr', 'yman', true],
  ])('a line to the paper edge ending %j above %j is one word: %s', (before, after, joins) => {
    expect(judge.edgeBreaksWord(before, after)).toBe(joins);
  });

  it('fetches the lists of the languages at hyphens and at the paper edge only, each once, and goes on without one that fails', async () => {
    const texts = ['The river sur-\nprisingly rose.', 'Мост пере-\n  правы снесло.', `${'w'.repeat(80)}xx\nyy`, 'no hyphen here'];
    expect(languagesAtLineEnds(texts)).toEqual(['en', 'ru']);
    expect(languagesAtLineEnds(['a - b', 'word-\n-- dash'])).toEqual([]);
    // the rest of the word below a blank line (double spacing) or at the head of the next sheet
    expect(languagesAtLineEnds(['The river sur-\n\nprisingly rose.'])).toEqual(['en']);
    expect(languagesAtLineEnds(['Мост пере-', '  правы снесло.'])).toEqual(['ru']);
    const asked: string[] = [];
    const lists = cachedWordLists(async (language) => {
      asked.push(language);
      if (language === 'ru') throw new Error('offline');
      return '0sur\n3prisingly';
    });
    const judge = await lineEndWordsFor(texts, lists);
    await lineEndWordsFor(texts, lists);
    expect(asked).toEqual(['en', 'ru', 'ru']);
    expect(judge.hyphenBreaksWord('sur', 'prisingly')).toBe(true);
    expect(judge.hyphenBreaksWord('пере', 'правы')).toBe(false);
  });
});
