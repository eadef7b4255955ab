import { describe, expect, it } from 'vitest';
import { detectLanguage } from './language';
import { sanitizeFileStem } from './file-stem';
import { joinLinesToParagraphs, sheetStream } from './paragraphs';

const margin = ' '.repeat(10);
const full = (words: string) => (margin + words).padEnd(75, ' x').slice(0, 75);

describe('joinLinesToParagraphs', () => {
  it.each([
    {
      case: 'three full lines and a short fourth make one paragraph joined by single spaces',
      text: [full('One'), full('Two'), full('Three'), `${margin}end.`].join('\n'),
      paragraphs: [[full('One'), full('Two'), full('Three'), `${margin}end.`].map((l) => l.trim()).join(' ')],
    },
    {
      case: 'a blank line splits paragraphs',
      text: [full('One'), '', full('Two')].join('\n'),
      paragraphs: [full('One').trim(), full('Two').trim()],
    },
    { case: 'a hyphen at a line end joins without a space', text: `${full('a').slice(0, 70)}exam-\n${margin}ple.`, paragraphs: [`${full('a').slice(10, 70)}exam-ple.`] },
    { case: 'a line of blanks ends the paragraph', text: `${full('a')}\n   \n${margin}b`, paragraphs: [full('a').trim(), 'b'] },
    { case: 'the last line ends the last paragraph', text: full('a'), paragraphs: [full('a').trim()] },
    { case: 'nothing typed gives no paragraph', text: '\n\n   \n', paragraphs: [] },
  ])('$case', ({ text, paragraphs }) => {
    expect(joinLinesToParagraphs(text, 65)).toEqual(paragraphs);
  });

  it('counts the margin blanks towards the width: 63 characters end a paragraph, 64 do not', () => {
    const line = (n: number) => margin + 'w'.repeat(n - 10);
    expect(joinLinesToParagraphs(`${line(63)}\n${line(20)}`, 65)).toHaveLength(2);
    expect(joinLinesToParagraphs(`${line(64)}\n${line(20)}`, 65)).toHaveLength(1);
  });
});

describe('sheetStream', () => {
  it('lets a paragraph run from a full last line onto the next sheet, below its top margin', () => {
    const stream = sheetStream([`\n\n${full('first')}`, `\n\n\n${margin}second.`, '', '\n  \n']);
    expect(joinLinesToParagraphs(stream, 65)).toEqual([`${full('first').trim()} second.`]);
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
