import { describe, expect, it } from 'vitest';
import { detectLanguage } from './language';
import { sanitizeFileStem } from './file-stem';
import { joinLinesToParagraphs, paragraphsOfSheets, type LineEndWords } from './paragraphs';

const margin = ' '.repeat(10);
const full = (words: string) => (margin + words).padEnd(75, ' x').slice(0, 75);

/** A sheet's text as sheetText gives it: rows from the top, each line with its margin blanks. */
const sheetOf = (rows: Record<number, string>): string => {
  const last = Math.max(...Object.keys(rows).map(Number));
  return Array.from({ length: last + 1 }, (_, row) => rows[row] ?? '').join('\n');
};
/** Rows typed one after another from `first`, `step` rows apart. */
const typed = (lines: readonly string[], first = 6, step = 1): Record<number, string> =>
  Object.fromEntries(lines.map((line, i) => [first + i * step, line]));

const typist = (words: string) => margin + words;
/** A sheet typed from its top margin (row 6), `below` rows lower when the typist left blank lines there. */
const page = (lines: readonly string[], below = 0) => sheetOf(typed(lines, 6 + below));
// lines the way a typist ends them: after the bell (column 67) and before the margin at 75
const LONG = typist('The ferry crossed at dawn and the river was wide and brown and');
const LONG2 = typist('slow, and the ferryman stood at the rail and watched the bank');
const JOIN_ALL: LineEndWords = { hyphenBreaksWord: () => true, edgeBreaksWord: () => true };

describe('typed lines back into paragraphs', () => {
  it.each([
    {
      case: 'three full lines and a short fourth make one paragraph joined by single spaces',
      sheets: [[full('One'), full('Two'), full('Three'), `${margin}end.`].join('\n')],
      paragraphs: [[full('One'), full('Two'), full('Three'), `${margin}end.`].map((l) => l.trim()).join(' ')],
    },
    { case: 'a blank line splits paragraphs', sheets: [[full('One'), '', full('Two')].join('\n')], paragraphs: [full('One').trim(), full('Two').trim()] },
    {
      case: 'a hyphen at a line end stays when the word lists have no say',
      sheets: [`${full('a').slice(0, 70)}sur-\n${margin}prisingly.`],
      paragraphs: [`${full('a').slice(10, 70)}sur-prisingly.`],
    },
    {
      case: 'a hyphen that only broke the word goes',
      sheets: [`${full('a').slice(0, 70)}sur-\n${margin}prisingly.`],
      lineEnds: JOIN_ALL,
      paragraphs: [`${full('a').slice(10, 70)}surprisingly.`],
    },
    {
      case: 'a typed dash at a line end keeps the space after it',
      sheets: [sheetOf(typed([typist('He stood there for a long while at the window of the house --'), typist('and then he went.')]))],
      paragraphs: ['He stood there for a long while at the window of the house -- and then he went.'],
    },
    {
      case: 'a dash the writer sets closed stays closed',
      sheets: [sheetOf(typed([typist('It was--as he said--late, and the window of the house was dark--'), typist('and then he went.')]))],
      paragraphs: ['It was--as he said--late, and the window of the house was dark--and then he went.'],
    },
    {
      case: 'a line that runs to the paper\'s last column is a word broken there',
      sheets: [sheetOf(typed([`${margin}${'w'.repeat(65)} harbou`, `${margin}r and more.`]))],
      paragraphs: [`${'w'.repeat(65)} harbour and more.`],
    },
    {
      case: 'a wrap before a word too long for the rest of the line goes on with the paragraph',
      sheets: [sheetOf(typed([typist('The letter had come from the harbour office, and it was'), typist('incomprehensible to her.')]))],
      paragraphs: ['The letter had come from the harbour office, and it was incomprehensible to her.'],
    },
    {
      case: 'a short line whose next word would have fitted ends the paragraph',
      sheets: [sheetOf(typed([typist('The letter had come from the harbour office.'), typist('She read it.')]))],
      paragraphs: ['The letter had come from the harbour office.', 'She read it.'],
    },
    {
      case: 'an indented line starts a paragraph even after a full line',
      sheets: [sheetOf(typed([typist('     The ferry crossed at dawn and the river was wide and brown'), LONG, typist('     She waited.'), typist('Then she went.')]))],
      paragraphs: [`The ferry crossed at dawn and the river was wide and brown ${LONG.trim()}`, 'She waited.', 'Then she went.'],
    },
    {
      case: 'double-spaced lines make one paragraph; a blank line in that spacing ends it',
      sheets: [sheetOf({ ...typed([LONG, LONG2, typist('end.')], 6, 2), ...typed([LONG, typist('again.')], 14, 2) })],
      paragraphs: [`${LONG.trim()} ${LONG2.trim()} end.`, `${LONG.trim()} again.`],
    },
    {
      case: 'a full last line runs on onto the next sheet',
      sheets: [page([LONG, LONG, LONG, LONG]), page([LONG, LONG, LONG, LONG]), page([typist('on.')])],
      paragraphs: [`${Array(8).fill(LONG.trim()).join(' ')} on.`],
    },
    {
      case: 'a blank line left at the head of a sheet ends the paragraph above',
      sheets: [page([LONG, LONG, LONG, LONG]), page([LONG, LONG, LONG, LONG]), page([typist('new.')], 1)],
      paragraphs: [Array(8).fill(LONG.trim()).join(' '), 'new.'],
    },
    {
      case: 'a blank line left at the foot of a sheet ends the paragraph on it',
      sheets: [page([LONG, LONG, LONG, LONG]), page([LONG, LONG, LONG]), page([typist('new.')])],
      paragraphs: [Array(7).fill(LONG.trim()).join(' '), 'new.'],
    },
    { case: 'a line of blanks ends the paragraph', sheets: [`${full('a')}\n   \n${margin}b`], paragraphs: [full('a').trim(), 'b'] },
    { case: 'nothing typed gives no paragraph', sheets: ['\n\n   \n', ''], paragraphs: [] },
  ])('$case', ({ sheets, paragraphs, lineEnds }: { sheets: string[]; paragraphs: string[]; lineEnds?: LineEndWords }) => {
    expect(paragraphsOfSheets(sheets, lineEnds ? { lineEnds } : {})).toEqual(paragraphs);
  });

  it('reads a sheet from the machine with its margins: 63 characters end a paragraph, 64 do not', () => {
    const line = (n: number) => margin + 'w'.repeat(n - 10);
    expect(joinLinesToParagraphs(`${line(63)}\n${line(20)}`, 65)).toHaveLength(2);
    expect(joinLinesToParagraphs(`${line(64)}\n${line(20)}`, 65)).toHaveLength(1);
  });
});

describe('sanitizeFileStem', () => {
  it.each([
    ['CON', 'CON_'],
    ['con', 'con_'],
    ['LPT9', 'LPT9_'],
    ['COM10', 'COM10'],
    ['a/b:c?', 'abc'],
    ['...', 'Untitled'],
    ['  Novel..', 'Novel'],
    ['Novel.. ', 'Novel..'],
    ['tab\there\u0001', 'tabhere'],
    ['rtl\u202Eevil.exe', 'rtlevil.exe'],
    ['....etcpasswd', 'etcpasswd'],
    ['del\u007f and c1\u0085\u009b', 'del and c1'],
    ['<>:"/\\|?*', 'Untitled'],
    ['x'.repeat(100), 'x'.repeat(80)],
    [`${'y'.repeat(79)} z${'w'.repeat(10)}`, 'y'.repeat(79)],
  ])('%j gives %j', (title, stem) => {
    expect(sanitizeFileStem(title)).toBe(stem);
  });

  it('never cuts an emoji in half at the 80th unit', () => {
    const stem = sanitizeFileStem(`${'a'.repeat(79)}🙂tail`);
    expect(stem).toBe('a'.repeat(79));
  });
});

describe('detectLanguage', () => {
  it.each([
    ['Дорога домой', 'ru'],
    ['The road home', 'en'],
    ['abc где', 'en'],
    ['ab ёЁв', 'ru'],
    ['12345 — …', 'en'],
  ])('%j is %s', (sample, language) => {
    expect(detectLanguage(sample)).toBe(language);
  });
});
