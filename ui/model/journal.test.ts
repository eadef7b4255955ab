import { describe, expect, it } from 'vitest';
import { parseJournalMarkdown } from './index';

const NOW = new Date(2030, 0, 1, 9, 0, 0).getTime();

describe('parseJournalMarkdown', () => {
  it('reads a dated piece and an undated one, newest first', () => {
    const entries = parseJournalMarkdown('01.05.2024, 12:30:45\nThe storm chapter works.\n---\nNo date here\nsecond line', NOW);
    expect(entries.map(({ createdAt, text }) => ({ createdAt, text }))).toEqual([
      { createdAt: NOW, text: 'No date here\nsecond line' },
      { createdAt: new Date(2024, 4, 1, 12, 30, 45).getTime(), text: 'The storm chapter works.' },
    ]);
    expect(new Set(entries.map((entry) => entry.id)).size).toBe(2);
  });

  it.each([
    ['the Russian form with seconds', '01.05.2024, 12:30:45', new Date(2024, 4, 1, 12, 30, 45)],
    ['hours and minutes', '1.5.2024, 7:05', new Date(2024, 4, 1, 7, 5, 0)],
    ['a date alone', '31.12.2023', new Date(2023, 11, 31)],
    ['the year-first form', '2024-05-01, 12:30', new Date(2024, 4, 1, 12, 30)],
  ])('reads %s as a date', (_, headline, date) => {
    expect(parseJournalMarkdown(`${headline}\ntext`, NOW)).toMatchObject([{ createdAt: date.getTime(), text: 'text' }]);
  });

  it.each([
    ['a day that does not exist', '31.02.2024, 10:00'],
    ['an hour that does not exist', '01.05.2024, 25:00'],
    ['a date with words after it', '01.05.2024 at the sea'],
    ['a version number', 'Draft 1.2.3'],
  ])('keeps %s as text', (_, headline) => {
    expect(parseJournalMarkdown(`${headline}\ntext`, NOW)).toMatchObject([{ createdAt: NOW, text: `${headline}\ntext` }]);
  });

  it.each([
    ['an empty file', ''],
    ['only separators and blanks', '\n---\n  \n---\n'],
    ['a date without text', '01.05.2024, 12:30:45\n   \n'],
  ])('gives no entries for %s', (_, text) => {
    expect(parseJournalMarkdown(text, NOW)).toEqual([]);
  });

  it('reads files with Windows line ends', () => {
    const entries = parseJournalMarkdown('02.05.2024, 08:00:00\r\nsecond\r\n---\r\n01.05.2024, 08:00:00\r\nfirst\r\nmore', NOW);
    expect(entries.map((entry) => entry.text)).toEqual(['second', 'first\nmore']);
  });

  it('keeps inner blank lines and a hyphen line that is part of the text', () => {
    const [entry] = parseJournalMarkdown('01.05.2024, 12:00:00\npara one\n\npara two\n--- not a separator', NOW);
    expect(entry.text).toBe('para one\n\npara two\n--- not a separator');
  });
});
