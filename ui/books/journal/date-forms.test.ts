import { describe, expect, it } from 'vitest';
import { formatPubDate, journalStampText, longDateAndTime, parsePubDate, shortDate, statNumber } from './date-forms';

describe('publication date', () => {
  it.each([
    ['01.02.2026', Date.UTC(2026, 1, 1)],
    ['  14.12.2025 ', Date.UTC(2025, 11, 14)],
    ['32.01.2025', Date.UTC(2025, 1, 1)],
    ['01.13.2025', Date.UTC(2026, 0, 1)],
    ['05.06.0031', new Date(0).setUTCFullYear(31, 5, 5)],
    ['1.2.2026', null],
    ['01/02/2026', null],
    ['01.02.26', null],
    ['', null],
    ['<b>01.02.2026</b>', null],
  ])('%j is stored as %j', (text, expected) => {
    expect(parsePubDate(text)).toBe(expected);
  });

  it('shows the day that was typed, and nothing for no date', () => {
    expect(formatPubDate(parsePubDate('01.02.2026'))).toBe('01.02.2026');
    expect(formatPubDate(parsePubDate('05.06.0031'))).toBe('05.06.0031');
    expect(formatPubDate(null)).toBe('');
    expect(formatPubDate(undefined)).toBe('');
  });
});

describe('forms of dates and numbers', () => {
  const stamp = new Date(2025, 11, 14, 9, 5, 30).getTime();
  it('writes each use in its own locale form', () => {
    expect(shortDate(stamp)).toBe('12/14/2025');
    expect(longDateAndTime(stamp)).toMatch(/^December 14(,| at) 09:05\sAM$/);
    expect(journalStampText(stamp)).toBe('14.12.2025, 09:05:30');
  });

  it.each([
    [12345, 0, '12,345'],
    [12345 / 40000, 2, '0.31'],
    [12345 / 1800, 2, '6.86'],
    [0, 2, '0.00'],
  ])('%d with %d decimals reads %s', (value, decimals, text) => {
    expect(statNumber(value, decimals)).toBe(text);
  });
});
