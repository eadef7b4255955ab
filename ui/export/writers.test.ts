// The plain-text, Markdown, PDF-layout, DOCX-paragraph and EPUB-file writers on small
// documents, where each rule shows in a few lines.
import { describe, expect, it } from 'vitest';
import type { ExportBlock, ExportDocument } from './document';
import { docxParagraphs } from './docx-paragraphs';
import { epubChapters, epubEntries, navItems } from './epub-files';
import { layoutPdf, PdfLayout } from './pdf-layout';
import { escapeMarkdown, writeMarkdown, writeTxt } from './text-writers';

const book: ExportDocument = {
  title: 'Novel',
  author: '',
  contact: '',
  language: 'en',
  scope: 'book',
  filenameStem: 'Novel',
  blocks: [
    { type: 'title', text: 'Novel' },
    {
      type: 'toc',
      entries: [
        { text: 'One', level: 'part', depth: 0 },
        { text: 'Dawn', level: 'chapter', depth: 1 },
        { text: 'Two', level: 'part', depth: 0 },
        { text: 'Dusk', level: 'chapter', depth: 1 },
        { text: 'Empty', level: 'chapter', depth: 1 },
        { text: 'Epilogue', level: 'chapter', depth: 0 },
      ],
    },
    { type: 'heading', level: 1, text: 'One', role: 'part' },
    { type: 'heading', level: 2, text: 'Dawn', role: 'chapter', language: 'en' },
    { type: 'paragraph', text: 'Morning <came> & "went", it\'s said.' },
    { type: 'heading', level: 1, text: 'Two', role: 'part' },
    { type: 'heading', level: 2, text: 'Dusk', role: 'chapter', language: 'ru' },
    { type: 'paragraph', text: 'Вечер.' },
    { type: 'heading', level: 2, text: 'Empty', role: 'chapter', language: 'en' },
    { type: 'heading', level: 1, text: 'Epilogue', role: 'chapter', language: 'en' },
    { type: 'paragraph', text: 'End.' },
    { type: 'toc', entries: [{ text: 'ignored', level: 'chapter', depth: 0 }] },
  ],
};

function sheet(blocks: ExportDocument['blocks'], scope: 'sheet' | 'note' = 'sheet'): ExportDocument {
  return { title: 'Novel', author: '', contact: '', language: 'en', scope, filenameStem: 'Novel-лист-3', epubSingleChapterTitle: 'Novel — лист 3', blocks };
}

const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

describe('plain text and Markdown', () => {
  it('write a book with its author and contents, chapters of a part indented under it and a loose chapter not', () => {
    expect(text(writeTxt({ ...book, author: 'Anna Smith' }))).toBe(
      'Novel\n\nAnna Smith\n\nOne\n  Dawn\nTwo\n  Dusk\n  Empty\nEpilogue\n\nOne\n\nDawn\n\nMorning <came> & "went", it\'s said.\n\nTwo\n\nDusk\n\nВечер.\n\nEmpty\n\nEpilogue\n\nEnd.\n',
    );
    expect(text(writeMarkdown(book))).toBe(
      '# Novel\n\n- One\n  - Dawn\n- Two\n  - Dusk\n  - Empty\n- Epilogue\n\n# One\n\n## Dawn\n\nMorning \\<came\\> & "went", it\'s said.\n\n# Two\n\n## Dusk\n\nВечер.\n\n## Empty\n\n# Epilogue\n\nEnd.\n',
    );
  });

  it.each([
    ['<draft> and ‹черновик>', '\\<draft\\> and ‹черновик\\>'],
    ['*bold* _it_ `code` [link](x) ~~gone~~ a\\b', '\\*bold\\* \\_it\\_ \\`code\\` \\[link\\](x) \\~\\~gone\\~\\~ a\\\\b'],
    ['# not a heading', '\\# not a heading'],
    ['> not a quote', '\\> not a quote'],
    ['- not a list', '\\- not a list'],
    ['+ not a list', '\\+ not a list'],
    ['1984. Not a list', '1984\\. Not a list'],
    ['--- not a rule', '\\--- not a rule'],
    ['Tom &amp; Jerry & co', 'Tom \\&amp; Jerry & co'],
    ['plain words, dashes — and 1984 stay', 'plain words, dashes — and 1984 stay'],
  ])('escape %j as %j', (raw, escaped) => {
    expect(escapeMarkdown(raw)).toBe(escaped);
  });

  it('keep a sheet exactly as typed in plain text, and its paragraphs only in Markdown', () => {
    const raw = '\n\n          Typed   with\n          margins\n\n';
    const document = sheet([
      { type: 'txt_raw', text: raw },
      { type: 'paragraph', text: 'Typed with margins' },
      { type: 'paragraph', text: 'Second' },
    ]);
    expect(text(writeTxt(document))).toBe('\n\n          Typed   with\n          margins\n');
    expect(text(writeMarkdown(document))).toBe('Typed with margins\n\nSecond\n');
    expect(text(writeTxt(sheet([{ type: 'paragraph', text: 'a' }, { type: 'paragraph', text: 'b' }], 'note')))).toBe('a\nb\n');
  });

  it('write UTF-8 without a byte-order mark', () => {
    const bytes = writeTxt(sheet([{ type: 'paragraph', text: 'Ёж' }]));
    expect(Array.from(bytes)).toEqual([0xd0, 0x81, 0xd0, 0xb6, 0x0a]);
  });
});

describe('PDF layout', () => {
  // Every character 6 pt wide at 12 pt: 75 characters to the text width of 453.5 pt.
  const measure = (t: string, size: number) => (t.length * size) / 2;
  /** The page of the last line with this text: a heading, after its contents entry. */
  const pageOf = (layout: ReturnType<typeof layoutPdf>, text: string) => layout.lines.filter((line) => line.text === text).at(-1)!.page;
  const paragraphs = (count: number, words = 3): ExportBlock[] =>
    Array.from({ length: count }, (_, i) => ({ type: 'paragraph' as const, text: `p${i} ${'word '.repeat(words - 1).trim()}` }));

  it('opens a book with a title page, then the contents with page numbers that lead to their headings', () => {
    const layout = layoutPdf({ ...book, author: 'Anna Smith' }, measure);
    expect(layout.lines.filter((line) => line.page === 1).map((line) => line.text)).toEqual(['Novel', 'Anna Smith']);
    expect(layout.unnumbered.has(1)).toBe(true);
    const title = layout.lines[0]!;
    expect(title.y).toBeCloseTo((PdfLayout.pageHeight * 2) / 3, 0);
    expect(title.x + measure('Novel', title.size) / 2).toBeCloseTo(PdfLayout.pageWidth / 2, 6);
    const contents = layout.lines.filter((line) => line.page === 2);
    expect(contents[0]!.text).toBe('Contents');
    // each entry, then its leader dots, then its page number flush right
    const numbered = (entry: string) => {
      const line = contents.find((candidate) => candidate.text === entry)!;
      const [, leader, number] = contents.filter((candidate) => candidate.y === line.y);
      expect(leader!.text).toMatch(/^( \.)+$/);
      return [line.x, number!.text, number!.x + measure(number!.text, 12)];
    };
    const right = PdfLayout.pageWidth - PdfLayout.margin;
    expect(numbered('One')).toEqual([PdfLayout.margin, String(pageOf(layout, 'One')), right]);
    expect(numbered('Dawn')).toEqual([PdfLayout.margin + PdfLayout.indent, String(pageOf(layout, 'Dawn')), right]);
    expect(numbered('Epilogue')[0]).toBe(PdfLayout.margin);
    expect(layout.links.map((link) => [link.page, link.target])).toEqual([
      [2, 3],
      [2, 4],
      [2, 5],
      [2, 6],
      [2, 7],
      [2, 8],
    ]);
  });

  it('gives every part an unnumbered opening page of its own and starts every chapter on a new page', () => {
    const layout = layoutPdf(book, measure);
    const body = (page: number) => layout.lines.filter((line) => line.page === page).map((line) => line.text);
    expect([3, 4, 5, 6, 7, 8].map(body)).toEqual([['One'], ['Dawn', 'Morning <came> & "went", it\'s said.'], ['Two'], ['Dusk', 'Вечер.'], ['Empty'], ['Epilogue', 'End.']]);
    expect([...layout.unnumbered]).toEqual([1, 3, 5]);
    expect(layout.pageCount).toBe(8);
  });

  it('nests the chapters of a part under it in the bookmarks, and a chapter outside parts beside them', () => {
    const marks = layoutPdf(book, measure).bookmarks;
    const outline = (list: typeof marks): unknown[] => list.map((mark) => (mark.children.length ? [mark.title, mark.page, outline(mark.children)] : [mark.title, mark.page]));
    expect(outline(marks)).toEqual([['Contents', 2], ['One', 3, [['Dawn', 4]]], ['Two', 5, [['Dusk', 6], ['Empty', 7]]], ['Epilogue', 8]]);
  });

  it('sets paragraphs without blank lines, the first after a heading or a scene break flush left and the rest indented', () => {
    const layout = layoutPdf(
      { ...book, blocks: [{ type: 'heading', level: 1, text: 'C', role: 'chapter' }, ...paragraphs(2), { type: 'paragraph', text: '#' }, ...paragraphs(1)] },
      measure,
    );
    const lines = layout.lines.filter((line) => line.page === pageOf(layout, 'C') && line.text !== 'C');
    expect(lines.map((line) => [line.text, line.x - PdfLayout.margin])).toEqual([
      ['p0 word word', 0],
      ['p1 word word', PdfLayout.indent],
      ['* * *', expect.any(Number)],
      ['p0 word word', 0],
    ]);
    expect(lines[0]!.y - lines[1]!.y).toBeCloseTo(PdfLayout.leading, 6);
    expect(lines[2]!.x + measure('* * *', 12) / 2).toBeCloseTo(PdfLayout.pageWidth / 2, 6);
  });

  it('fits 41 body lines on a page, and never leaves a paragraph\'s first line alone at a foot or its last alone at a head', () => {
    const lines = layoutPdf(sheet(paragraphs(42)), measure).lines;
    expect(lines.filter((line) => line.page === 1)).toHaveLength(41);
    expect(lines[0]!.y).toBe(PdfLayout.firstBaseline);
    // 40 one-line paragraphs, then one of two lines: it moves whole onto page 2
    const orphan = layoutPdf(sheet([...paragraphs(40), ...paragraphs(1, 25)]), measure).lines;
    expect(orphan.filter((line) => line.page === 2)).toHaveLength(2);
    // 39 lines, then a paragraph of three: two would fit, the last would stand alone, so all three move
    const widow = layoutPdf(sheet([...paragraphs(39), ...paragraphs(1, 40)]), measure).lines;
    expect(widow.filter((line) => line.page === 2)).toHaveLength(3);
  });

  it('sets a word wider than the text alone on its line, and keeps words bound by a no-break space together', () => {
    const long = 'W'.repeat(100);
    expect(layoutPdf(sheet([{ type: 'paragraph', text: `a ${long} b` }]), measure).lines.map((l) => l.text)).toEqual(['a', long, 'b']);
    const filler = 'x'.repeat(70);
    expect(layoutPdf(sheet([{ type: 'paragraph', text: `${filler} 10\u00a0000 roubles` }]), measure).lines.map((l) => l.text)).toEqual([
      filler,
      '10\u00a0000 roubles',
    ]);
  });
});

describe('DOCX paragraphs', () => {
  it('give the book\'s own styles: title and author, linked contents, headings with bookmarks, first paragraphs flush', () => {
    expect(docxParagraphs({ ...book, author: 'Anna Smith' })).toEqual([
      { style: 'Title', text: 'Novel' },
      { style: 'BookAuthor', text: 'Anna Smith' },
      { style: 'ContentsHeading', text: 'Contents' },
      { style: 'Contents0', text: 'One', link: 'heading_1' },
      { style: 'Contents1', text: 'Dawn', link: 'heading_2' },
      { style: 'Contents0', text: 'Two', link: 'heading_3' },
      { style: 'Contents1', text: 'Dusk', link: 'heading_4' },
      { style: 'Contents1', text: 'Empty', link: 'heading_5' },
      { style: 'Contents0', text: 'Epilogue', link: 'heading_6' },
      { style: 'Heading1', text: 'One', bookmark: 'heading_1' },
      { style: 'Heading2', text: 'Dawn', bookmark: 'heading_2' },
      { style: 'BodyFirst', text: 'Morning <came> & "went", it\'s said.' },
      { style: 'Heading1', text: 'Two', bookmark: 'heading_3' },
      // a chapter in another language than the book says so
      { style: 'Heading2', text: 'Dusk', bookmark: 'heading_4', language: 'ru-RU' },
      { style: 'BodyFirst', text: 'Вечер.', language: 'ru-RU' },
      { style: 'Heading2', text: 'Empty', bookmark: 'heading_5' },
      { style: 'Heading1', text: 'Epilogue', bookmark: 'heading_6' },
      { style: 'BodyFirst', text: 'End.' },
    ]);
  });

  it('drop the raw sheet and the control characters XML cannot carry; later paragraphs are indented, scene breaks centred', () => {
    const plans = docxParagraphs(
      sheet([{ type: 'txt_raw', text: 'raw' }, { type: 'paragraph', text: 'bell\u0007 tab\t ok\ufffe' }, { type: 'paragraph', text: 'next' }, { type: 'paragraph', text: '* * *' }]),
    );
    expect(plans).toEqual([
      { style: 'BodyFirst', text: 'bell tab\t ok' },
      { style: 'Body', text: 'next' },
      { style: 'SceneBreak', text: '* * *' },
    ]);
  });
});

describe('EPUB files', () => {
  const uuid = '0b4a8a7e-3c2e-4d6b-9a3f-1c2d3e4f5a6b';
  const when = new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 678));

  it('give a book a title page and a file for every part and chapter, a chapter without text too', () => {
    expect(epubChapters(book).map((c) => [c.id, c.kind, c.title, c.level, c.language, c.paragraphs.length])).toEqual([
      ['title', 'title', 'Novel', 1, 'en', 0],
      ['part-1', 'part', 'One', 1, 'en', 0],
      ['chapter-1', 'chapter', 'Dawn', 2, 'en', 1],
      ['part-2', 'part', 'Two', 1, 'en', 0],
      ['chapter-2', 'chapter', 'Dusk', 2, 'ru', 1],
      ['chapter-3', 'chapter', 'Empty', 2, 'en', 0],
      ['chapter-4', 'chapter', 'Epilogue', 1, 'en', 1],
    ]);
  });

  it('nest chapters under their parts in the navigation, a chapter outside parts beside them', () => {
    expect(navItems(book, epubChapters(book)).join('\n')).toBe(
      [
        '<li><a href="title.xhtml">Title page</a></li>',
        '<li><a href="part-1.xhtml">One</a>',
        '<ol>',
        '<li><a href="chapter-1.xhtml">Dawn</a></li>',
        '</ol>',
        '</li>',
        '<li><a href="part-2.xhtml">Two</a>',
        '<ol>',
        '<li><a href="chapter-2.xhtml">Dusk</a></li>',
        '<li><a href="chapter-3.xhtml">Empty</a></li>',
        '</ol>',
        '</li>',
        '<li><a href="chapter-4.xhtml">Epilogue</a></li>',
      ].join('\n'),
    );
  });

  it('head a part h1 and its chapters h2, and mark each file with its language', () => {
    const entries = epubEntries({ ...book, author: 'Anna Smith' }, uuid, when);
    const file = (name: string) => entries.find((e) => e.path === `OEBPS/${name}.xhtml`)!.text;
    expect(file('part-1')).toContain('  <h1>One</h1>');
    expect(file('chapter-1')).toContain('  <h2>Dawn</h2>\n<p>Morning &lt;came&gt; &amp; &quot;went&quot;, it\'s said.</p>');
    expect(file('chapter-2')).toContain('<html xmlns="http://www.w3.org/1999/xhtml" lang="ru" xml:lang="ru">');
    expect(file('chapter-4')).toContain('  <h1>Epilogue</h1>');
    expect(file('title')).toContain('  <h1 class="title">Novel</h1>\n<p class="author">Anna Smith</p>');
  });

  it('write one chapter for a sheet, under its own chapter title', () => {
    const entries = epubEntries(sheet([{ type: 'txt_raw', text: 'raw' }, { type: 'paragraph', text: 'Typed.' }]), uuid, when);
    expect(entries.map((e) => [e.path, e.stored])).toEqual([
      ['mimetype', true],
      ['META-INF/container.xml', false],
      ['OEBPS/nav.xhtml', false],
      ['OEBPS/style.css', false],
      ['OEBPS/chapter-1.xhtml', false],
      ['OEBPS/content.opf', false],
    ]);
    expect(entries[0]!.text).toBe('application/epub+zip');
    expect(entries[4]!.text).toBe(
      [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<!DOCTYPE html>',
        '<html xmlns="http://www.w3.org/1999/xhtml" lang="en" xml:lang="en">',
        '<head>',
        '  <title>Novel — лист 3</title>',
        '  <link rel="stylesheet" type="text/css" href="style.css"/>',
        '</head>',
        '<body>',
        '  <h1>Novel — лист 3</h1>',
        '<p>Typed.</p>',
        '</body>',
        '</html>',
      ].join('\n'),
    );
    expect(entries[2]!.text).toContain('    <ol>\n      <li><a href="chapter-1.xhtml">Novel — лист 3</a></li>\n    </ol>');
  });

  it('write the package with identifier, title, author, language and modification time', () => {
    const entries = epubEntries({ ...book, author: 'Anna & Co', language: 'ru' }, uuid, when);
    expect(entries.at(-1)!.text.split('\n').slice(0, 10)).toEqual([
      '<?xml version="1.0" encoding="UTF-8"?>',
      '<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="book-id" xml:lang="ru">',
      '  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/">',
      `    <dc:identifier id="book-id">urn:uuid:${uuid}</dc:identifier>`,
      '    <dc:title>Novel</dc:title>',
      '    <dc:creator>Anna &amp; Co</dc:creator>',
      '    <dc:language>ru</dc:language>',
      '    <meta property="dcterms:modified">2026-01-02T03:04:05Z</meta>',
      '  </metadata>',
      '  <manifest>',
    ]);
  });

  it('refuses a document without chapters', () => {
    const onlyTitle: ExportDocument = { ...book, blocks: [{ type: 'title', text: 'Novel' }, { type: 'heading', level: 1, text: 'One', role: 'part' }] };
    expect(() => epubEntries(onlyTitle, uuid, when)).toThrow('EPUB requires at least one chapter.');
  });
});
