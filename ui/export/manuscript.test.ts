import { describe, expect, it } from 'vitest';
import type { ExportBlock, ExportDocument } from './document';
import { manuscriptParagraphs } from './docx-paragraphs';
import { countWords, layoutManuscript, Manuscript, ManuscriptPages, manuscriptWords, runningHeader, scriptPieces, wordCountLine } from './manuscript';

const long = 'The ferry crossed at dawn and the river was wide and brown and slow under the bridge. '.repeat(6).trim();

function novel(blocks: ExportBlock[], author = 'Anna Karenina Smith'): ExportDocument {
  return {
    title: 'The Salt Road',
    author,
    contact: '12 Quay Street\nPortsmouth\nanna@example.org',
    language: 'en',
    scope: 'book',
    filenameStem: 'The Salt Road',
    blocks: [{ type: 'title', text: 'The Salt Road' }, { type: 'toc', entries: [] }, ...blocks],
  };
}

const chapters: ExportBlock[] = [
  { type: 'heading', level: 1, text: 'Part One', role: 'part' },
  { type: 'heading', level: 2, text: 'Chapter 1', role: 'chapter' },
  { type: 'paragraph', text: long },
  { type: 'paragraph', text: '* * *' },
  { type: 'paragraph', text: 'She went home.' },
  { type: 'heading', level: 2, text: 'Chapter 2', role: 'chapter' },
  { type: 'paragraph', text: 'Morning.' },
];

describe('the count and the header a manuscript carries', () => {
  it.each([
    ['one two  three', 3],
    ['— dashes – and … marks alone are no words —', 7],
    ['Ёлка, 1984 год; re-enter', 4],
  ])('counts %j as %i words', (text, words) => {
    expect(countWords(text)).toBe(words);
  });

  it.each([
    [73_449, 'about 73,400 words'],
    [73_450, 'about 73,500 words'],
    [40, 'about 100 words'],
  ])('gives %i words as %j', (words, line) => {
    expect(wordCountLine(words)).toBe(line);
  });

  it('counts the words of headings and paragraphs, not of the title page, the contents or a scene break', () => {
    expect(manuscriptWords(novel(chapters))).toBe(2 + 2 + countWords(long) + 3 + 2 + 1);
  });

  it('heads pages with the surname, the title in capitals and the page, or without a name when there is none', () => {
    expect(runningHeader(novel([]), 2)).toBe('Smith / THE SALT ROAD / 2');
    expect(runningHeader(novel([], ''), 14)).toBe('THE SALT ROAD / 14');
  });
});

describe('the manuscript PDF laid out', () => {
  const layout = layoutManuscript(novel(chapters), 'letter');
  const { width, height } = ManuscriptPages.letter;
  const on = (page: number) => layout.lines.filter((line) => line.page === page);
  const find = (text: string) => layout.lines.find((line) => line.text === text)!;

  it('sets the title page: name and contact single-spaced at the top left, the count at the top right, title and byline halfway down', () => {
    expect([width, height]).toEqual([612, 792]);
    const first = on(1);
    const contact = first.filter((line) => line.x === Manuscript.margin);
    expect(contact.map((line) => line.text)).toEqual(['Anna Karenina Smith', '12 Quay Street', 'Portsmouth', 'anna@example.org']);
    expect(contact[0]!.y - contact[1]!.y).toBe(Manuscript.contactLeading);
    const count = find(`about ${(Math.round(manuscriptWords(novel(chapters)) / 100) * 100 || 100).toLocaleString('en-US')} words`);
    expect([count.page, count.y, count.x + count.text.length * Manuscript.charWidth]).toEqual([1, contact[0]!.y, width - Manuscript.margin]);
    expect(find('The Salt Road').y).toBe(height / 2);
    expect(find('by Anna Karenina Smith').y).toBe(height / 2 - 2 * Manuscript.leading);
    for (const centred of [find('The Salt Road'), find('by Anna Karenina Smith')]) {
      expect(centred.x + (centred.text.length * Manuscript.charWidth) / 2).toBeCloseTo(width / 2, 6);
    }
    expect(first.some((line) => line.text.includes(' / '))).toBe(false);
  });

  it('heads every page from the second with "Surname / TITLE / page" at the top right', () => {
    for (let page = 2; page <= layout.pageCount; page++) {
      const header = on(page).find((line) => line.text.endsWith(` / ${page}`))!;
      expect(header.text).toBe(`Smith / THE SALT ROAD / ${page}`);
      expect(header.x + header.text.length * Manuscript.charWidth).toBe(width - Manuscript.margin);
      expect(header.y).toBeGreaterThan(height - Manuscript.margin);
    }
  });

  it('starts parts and chapters on new pages a third of the way down, and sets the text double-spaced with half-inch indents', () => {
    expect([find('Part One').page, find('Chapter 1').page, find('Chapter 2').page]).toEqual([2, 3, 4]);
    for (const heading of ['Part One', 'Chapter 1', 'Chapter 2']) expect(find(heading).y).toBe((height * 2) / 3);
    const body = on(3).filter((line) => !line.text.includes(' / ') && line.text !== 'Chapter 1');
    expect(body[0]!.x).toBe(Manuscript.margin + Manuscript.indent);
    expect(body[1]!.x).toBe(Manuscript.margin);
    expect(body.slice(1).every((line, i) => body[i]!.y - line.y === Manuscript.leading)).toBe(true);
    expect(find('Chapter 1').y - body[0]!.y).toBe(2 * Manuscript.leading);
    const sceneBreak = find('#');
    expect(sceneBreak.x + Manuscript.charWidth / 2).toBeCloseTo(width / 2, 6);
    expect(find('She went home.').x).toBe(Manuscript.margin + Manuscript.indent);
  });

  it('ends with "THE END" centred below the last line', () => {
    const end = find('THE END');
    const last = find('Morning.');
    expect([end.page, last.y - end.y]).toEqual([last.page, Manuscript.leading]);
    expect(layout.lines.filter((line) => line.text !== `Smith / THE SALT ROAD / ${end.page}` && line.page === end.page).at(-1)).toBe(end);
  });

  it('sets A4 paper with the same inch margins', () => {
    const a4 = layoutManuscript(novel(chapters), 'a4');
    expect([Math.round(a4.width), Math.round(a4.height)]).toEqual([595, 842]);
    const widest = Math.max(...a4.lines.filter((line) => line.page > 1).map((line) => line.x + line.text.length * Manuscript.charWidth));
    expect(widest).toBeLessThanOrEqual(a4.width - Manuscript.margin + 1e-9);
  });
});

describe('the manuscript DOCX paragraphs', () => {
  it('give the title page, chapters and their text, "#" between scenes and THE END', () => {
    const count = `about ${(Math.round(manuscriptWords(novel(chapters)) / 100) * 100 || 100).toLocaleString('en-US')} words`;
    expect(manuscriptParagraphs(novel(chapters))).toEqual([
      { style: 'ManuscriptContact', text: 'Anna Karenina Smith', right: count },
      { style: 'ManuscriptContact', text: '12 Quay Street' },
      { style: 'ManuscriptContact', text: 'Portsmouth' },
      { style: 'ManuscriptContact', text: 'anna@example.org' },
      { style: 'ManuscriptTitle', text: 'The Salt Road' },
      { style: 'ManuscriptByline', text: 'by Anna Karenina Smith' },
      { style: 'Heading1', text: 'Part One' },
      { style: 'Heading2', text: 'Chapter 1' },
      { style: 'Body', text: long },
      { style: 'SceneBreak', text: '#' },
      { style: 'Body', text: 'She went home.' },
      { style: 'Heading2', text: 'Chapter 2' },
      { style: 'Body', text: 'Morning.' },
      { style: 'ManuscriptEnd', text: 'THE END' },
    ]);
  });

  // Courier Prime has no Cyrillic: a word processor would set it in any face it finds
  it.each([
    ['Утро, 7 часов.', [['Утро, 7 часов.', true]]],
    ['Глава 1. Night', [['Глава 1. ', true], ['Night', false]]],
    ['«Дорога» — THE ROAD / 3', [['«', false], ['Дорога» — ', true], ['THE ROAD / 3', false]]],
    ['café', [['café', false]]],
  ] as const)('puts the Cyrillic of %j in runs of its own, spaces and marks with the letters before them', (text, pieces) => {
    expect(scriptPieces(text).map((piece) => [piece.text, piece.cyrillic])).toEqual(pieces);
  });
});
