import { describe, expect, it } from 'vitest';
import { buildExportDocument, type ExportRequest } from './assembly';
import { ExportMessages, type ExportDocument } from './document';
import { noteOrdinal, outlineEntries, sheetOrdinal } from './outline';
import { node, openBook, typedText } from './test-support/books';

const PART_ONE = 'p1';
const PART_TWO = 'p2';

/** One and Two, each with a chapter; a chapter without sheets in Two; a loose chapter. */
function twoPartBook(texts: Record<string, string>) {
  const book = openBook({
    title: 'Novel',
    structure: [
      node(PART_ONE, 'part', 'One', null, 0),
      node('c1', 'scene', 'Dawn', PART_ONE, 1),
      node(PART_TWO, 'part', 'Two', null, 2),
      node('c2', 'scene', 'Dusk', PART_TWO, 3),
      node('c3', 'scene', 'Nothing yet', PART_TWO, 4),
      node('c4', 'scene', 'Coda', null, 5),
    ],
    byScene: { c1: ['s1', 's2'], c2: ['s3'], c3: [], c4: ['s4'] },
    unsorted: ['s9'],
  });
  return { kind: 'bound', loaded: book, sheetTexts: new Map(Object.entries(texts)) } as const satisfies ExportRequest;
}

function built(request: ExportRequest): ExportDocument {
  const result = buildExportDocument(request);
  if ('empty' in result) throw new Error(result.empty);
  return result;
}

describe('book document', () => {
  it('gives title, contents with every chapter, every part and chapter heading (one without sheets too), and paragraphs', () => {
    const document = built(
      twoPartBook({
        s1: typedText(['Morning came.']),
        s2: typedText(['It rained.']),
        s3: typedText(['Evening fell.']),
        s4: typedText(['The end.']),
        s9: typedText(['Unsorted text is not in the book.']),
      }),
    );
    expect(document).toEqual({
      title: 'Novel',
      author: '',
      contact: '',
      language: 'en',
      filenameStem: 'Novel',
      scope: 'book',
      blocks: [
        { type: 'title', text: 'Novel' },
        {
          type: 'toc',
          entries: [
            { text: 'One', level: 'part', depth: 0 },
            { text: 'Dawn', level: 'chapter', depth: 1 },
            { text: 'Two', level: 'part', depth: 0 },
            { text: 'Dusk', level: 'chapter', depth: 1 },
            { text: 'Nothing yet', level: 'chapter', depth: 1 },
            // outside every part: at the parts' level, never under the last part
            { text: 'Coda', level: 'chapter', depth: 0 },
          ],
        },
        { type: 'heading', level: 1, text: 'One', role: 'part' },
        { type: 'heading', level: 2, text: 'Dawn', role: 'chapter', language: 'en' },
        { type: 'paragraph', text: 'Morning came.' },
        { type: 'paragraph', text: 'It rained.' },
        { type: 'heading', level: 1, text: 'Two', role: 'part' },
        { type: 'heading', level: 2, text: 'Dusk', role: 'chapter', language: 'en' },
        { type: 'paragraph', text: 'Evening fell.' },
        { type: 'heading', level: 2, text: 'Nothing yet', role: 'chapter', language: 'en' },
        { type: 'heading', level: 1, text: 'Coda', role: 'chapter', language: 'en' },
        { type: 'paragraph', text: 'The end.' },
      ],
    });
  });

  it('carries the author from the title page, trimmed', () => {
    const request = twoPartBook({ s1: 'x' });
    const book = { ...request.loaded.book, author: '  Anna Smith ', contact: ' 12 Quay Street\nanna@example.org \n' };
    expect(built({ ...request, loaded: { ...request.loaded, book } })).toMatchObject({ author: 'Anna Smith', contact: '12 Quay Street\nanna@example.org' });
  });

  it('runs a paragraph from a full last line of one sheet onto the next, and ends it with the chapter', () => {
    const fullLine = 'word '.repeat(13).trim();
    const document = built(twoPartBook({ s1: typedText([fullLine]), s2: typedText(['goes on.']), s3: typedText([fullLine]), s4: '' }));
    const paragraphs = document.blocks.filter((block) => block.type === 'paragraph').map((block) => block.text);
    expect(paragraphs).toEqual([`${fullLine} goes on.`, fullLine]);
  });

  it.each([
    ['chapters of blank sheets', { s1: typedText(['   ']), s2: '', s3: '\n\n  ', s4: '' }],
    ['sheets that cannot be read', {}],
  ])('with %s there is nothing to save', (_case, texts) => {
    expect(buildExportDocument(twoPartBook(texts))).toEqual({ empty: ExportMessages.emptyBook });
  });

  it('takes the title from pubTitle, workingTitle, title, the spark, or "Untitled"', () => {
    const request = twoPartBook({ s1: 'x' });
    const titled = (patch: object) => built({ ...request, loaded: { ...request.loaded, book: { ...request.loaded.book, ...patch } } }).title;
    expect(titled({ pubTitle: '  Printed ', workingTitle: 'Working' })).toBe('Printed');
    expect(titled({ pubTitle: ' ', workingTitle: 'Working' })).toBe('Working');
    expect(titled({ title: '' , spark: { text: 's'.repeat(130), writtenAt: 0 } })).toBe('s'.repeat(120));
    expect(titled({ title: ' ', spark: { text: '', writtenAt: 0 } })).toBe('Untitled');
  });

  it('takes the book\'s language from all of its text, and each chapter\'s from its own', () => {
    // a prologue longer than any sample taken from the front of the book
    const english = 'The ferry crossed at dawn and the river was wide.\n'.repeat(100);
    const russian = 'Паром отошёл на рассвете, и река была широкой.\n'.repeat(100);
    const document = built({
      kind: 'bound',
      loaded: openBook({
        title: 'Long English Title Of A Russian Book',
        structure: [node('c1', 'scene', 'Prologue', null, 0), node('c2', 'scene', 'Глава', null, 1), node('c3', 'scene', 'Вторая', null, 2)],
        byScene: { c1: ['s1'], c2: ['s2'], c3: ['s3'] },
      }),
      sheetTexts: new Map([
        ['s1', english],
        ['s2', russian],
        ['s3', russian],
      ]),
    });
    expect(document.language).toBe('ru');
    expect(document.blocks.flatMap((block) => (block.type === 'heading' ? [block.language] : []))).toEqual(['en', 'ru', 'ru']);
  });
});

describe('sheet document', () => {
  const margins = (lines: string[]) => typedText(lines);

  it('keeps one sheet exactly as typed for plain text, and its paragraphs for everything else', () => {
    const text = margins(['First  line.', '', 'Second.']);
    const document = built({ kind: 'sheet', bookTitle: ' Novel ', texts: [text], index: 3 });
    expect(document).toEqual({
      title: 'Novel',
      author: '',
      contact: '',
      language: 'en',
      scope: 'sheet',
      filenameStem: 'Novel-лист-3',
      epubSingleChapterTitle: 'Novel — лист 3',
      blocks: [
        { type: 'txt_raw', text },
        { type: 'paragraph', text: 'First  line.' },
        { type: 'paragraph', text: 'Second.' },
      ],
    });
    // the raw block is the sheet with its top rows and left margin: row 6, column 10
    expect(text.split('\n')[6]).toBe(`${' '.repeat(10)}First  line.`);
  });

  it.each([
    [{ index: 3, lastIndex: 5 }, 'Novel-листы-3-5'],
    [{ index: 3, lastIndex: 3 }, 'Novel-лист-3'],
    [{ index: 1 }, 'Novel-лист-1'],
  ])('names sheets %j %s', (indices, stem) => {
    expect(built({ kind: 'sheet', bookTitle: 'Novel', texts: ['a', 'b'], ...indices }).filenameStem).toBe(stem);
  });

  it('reads several sheets as one stream, without the raw block', () => {
    const full = 'word '.repeat(13).trim();
    const document = built({ kind: 'sheet', bookTitle: '', texts: [margins([full]), margins(['on.'])], index: 1, lastIndex: 2 });
    expect(document.title).toBe('Untitled');
    expect(document.blocks).toEqual([{ type: 'paragraph', text: `${full} on.` }]);
  });

  it('uses the machine width for the paragraph rule', () => {
    const line = 'w'.repeat(40);
    const texts = [margins([line, 'next'])];
    expect(built({ kind: 'sheet', bookTitle: 'N', texts, index: 1 }).blocks).toHaveLength(3);
    expect(built({ kind: 'sheet', bookTitle: 'N', texts, index: 1, printWidth: 50 }).blocks).toHaveLength(2);
  });

  it('refuses sheets of only blanks', () => {
    expect(buildExportDocument({ kind: 'sheet', bookTitle: 'N', texts: ['   ', '\n\n'], index: 1 })).toEqual({ empty: ExportMessages.emptySheet });
  });
});

describe('note document', () => {
  it('makes one paragraph of each non-blank line', () => {
    const document = built({ kind: 'note', bookTitle: 'Novel', text: '  Call.\n\n\n  Buy <bread> & milk \n', noteIndex: 2 });
    expect(document).toMatchObject({
      filenameStem: 'Novel-note-2',
      epubSingleChapterTitle: 'Novel — note-2',
      scope: 'note',
      blocks: [
        { type: 'paragraph', text: 'Call.' },
        { type: 'paragraph', text: 'Buy <bread> & milk' },
      ],
    });
  });

  it('refuses an empty note', () => {
    expect(buildExportDocument({ kind: 'note', bookTitle: 'N', text: ' \n ', noteIndex: 1 })).toEqual({ empty: ExportMessages.emptyNote });
  });
});

describe('ordinals', () => {
  const { loaded } = twoPartBook({});

  it.each([
    ['s1', 1],
    ['s2', 2],
    ['s3', 3],
    ['s4', 4],
    ['s9', 1],
    ['nowhere', 1],
  ])('sheet %s is number %i of the book', (id, ordinal) => {
    expect(sheetOrdinal(loaded, id)).toBe(ordinal);
  });

  it('counts notes among stickers only', () => {
    const item = (id: string, kind: 'sticker' | 'paper') => ({ id, kind }) as never;
    const items = [item('a', 'sticker'), item('p', 'paper'), item('b', 'sticker')];
    expect([noteOrdinal(items, 'a'), noteOrdinal(items, 'b'), noteOrdinal(items, 'gone'), noteOrdinal([], 'gone')]).toEqual([1, 2, 2, 1]);
  });

  it('lists chapters whose part is gone as chapters outside parts', () => {
    const structure = [node('p', 'part', 'P', null, 0), node('x', 'scene', 'Orphan', 'missing', 1), node('y', 'scene', 'In', 'p', 2)];
    expect(outlineEntries(structure)).toEqual([
      { text: 'P', level: 'part', depth: 0 },
      { text: 'In', level: 'chapter', depth: 1 },
      { text: 'Orphan', level: 'chapter', depth: 0 },
    ]);
  });
});
