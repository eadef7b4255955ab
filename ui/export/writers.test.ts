// The plain-text, Markdown, PDF-layout, DOCX-paragraph and EPUB-file writers on small
// documents, where each rule shows in a few lines.
import { describe, expect, it } from 'vitest';
import type { ExportDocument } from './document';
import { docxParagraphs } from './docx-paragraphs';
import { epubChapters, epubEntries, navItems } from './epub-files';
import { layoutPdf, PdfLayout } from './pdf-layout';
import { writeMarkdown, writeTxt } from './text-writers';

const book: ExportDocument = {
  title: 'Novel',
  language: 'en',
  scope: 'book',
  filenameStem: 'Novel',
  blocks: [
    { type: 'title', text: 'Novel' },
    {
      type: 'toc',
      entries: [
        { text: 'One', level: 'part' },
        { text: 'Dawn', level: 'chapter' },
        { text: 'Two', level: 'part' },
        { text: 'Dusk', level: 'chapter' },
        { text: 'Empty', level: 'chapter' },
      ],
    },
    { type: 'heading', level: 1, text: 'One' },
    { type: 'heading', level: 2, text: 'Dawn' },
    { type: 'paragraph', text: 'Morning <came> & "went", it\'s said.' },
    { type: 'heading', level: 1, text: 'Two' },
    { type: 'heading', level: 2, text: 'Dusk' },
    { type: 'paragraph', text: 'Evening.' },
    { type: 'toc', entries: [{ text: 'ignored', level: 'chapter' }] },
  ],
};

function sheet(blocks: ExportDocument['blocks'], scope: 'sheet' | 'note' = 'sheet'): ExportDocument {
  return { title: 'Novel', language: 'en', scope, filenameStem: 'Novel-лист-3', epubSingleChapterTitle: 'Novel — лист 3', blocks };
}

const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

describe('plain text and Markdown', () => {
  it('write a book with its contents, one blank line after each block and one final line feed', () => {
    expect(text(writeTxt(book))).toBe(
      'Novel\n\nOne\nDawn\nTwo\nDusk\nEmpty\n\nOne\n\nDawn\n\nMorning <came> & "went", it\'s said.\n\nTwo\n\nDusk\n\nEvening.\n',
    );
    expect(text(writeMarkdown(book))).toBe(
      '# Novel\n\nOne\nDawn\nTwo\nDusk\nEmpty\n\n# One\n\n## Dawn\n\nMorning <came> & "went", it\'s said.\n\n# Two\n\n## Dusk\n\nEvening.\n',
    );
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

  it('fits 38 body lines on a page from 771.02 down to 105.02, the 39th starts page 2', () => {
    const document = sheet(Array.from({ length: 19 }, (_, i) => ({ type: 'paragraph' as const, text: `p${i}` })).concat([{ type: 'paragraph', text: 'next' }]));
    const lines = layoutPdf(document, measure);
    expect(lines[0]).toEqual({ text: 'p0', size: 12, y: PdfLayout.firstBaseline, page: 1 });
    expect(lines[37]).toMatchObject({ text: '', page: 1 });
    expect(lines[37]!.y).toBeCloseTo(105.02, 2);
    expect(lines[38]).toMatchObject({ text: 'next', page: 2, y: PdfLayout.firstBaseline });
  });

  it('takes three pages for 40 one-line paragraphs', () => {
    const document = sheet(Array.from({ length: 40 }, (_, i) => ({ type: 'paragraph' as const, text: `p${i}` })));
    expect(layoutPdf(document, measure).at(-1)!.page).toBe(3);
  });

  it('wraps a long title at 16.8 pt onto two lines and adds one blank line', () => {
    const title = 'word '.repeat(12).trim();
    const lines = layoutPdf({ ...book, blocks: [{ type: 'title', text: title }] }, measure);
    expect(lines.map((l) => [l.text.split(' ').length, l.size])).toEqual([
      [10, 16.8],
      [2, 16.8],
      [1, 12],
    ]);
  });

  it('advances 20.7 pt after a part heading line and 18 pt after a chapter heading line', () => {
    const lines = layoutPdf({ ...book, blocks: book.blocks.slice(2, 4) }, measure);
    expect(lines.map((l) => l.size)).toEqual([14.4, 12, 13.2, 12]);
    expect(lines[0]!.y - lines[1]!.y).toBeCloseTo(20.7, 6);
    expect(lines[2]!.y - lines[3]!.y).toBeCloseTo(18, 6);
  });

  it('indents part entries by two spaces and chapter entries by four, after one "Contents" line', () => {
    const lines = layoutPdf({ ...book, blocks: [book.blocks[1]!] }, measure).map((l) => l.text);
    expect(lines).toEqual(['Contents', '  One', '    Dawn', '  Two', '    Dusk', '    Empty', '']);
  });

  it('sets a word wider than the text alone on its line', () => {
    const long = 'W'.repeat(100);
    expect(layoutPdf(sheet([{ type: 'paragraph', text: `a ${long} b` }]), measure).map((l) => l.text)).toEqual(['a', long, 'b', '']);
  });

  it('keeps words bound by a no-break space together', () => {
    const filler = 'x'.repeat(70);
    const lines = layoutPdf(sheet([{ type: 'paragraph', text: `${filler} 10\u00a0000 roubles` }]), measure).map((l) => l.text);
    expect(lines).toEqual([filler, '10\u00a0000 roubles', '']);
  });
});

describe('DOCX paragraphs', () => {
  it('give title, bold contents, indented entries, an empty closing paragraph, headings and body text', () => {
    expect(docxParagraphs(book)).toEqual([
      { style: 'Title', run: { text: 'Novel', size: 28 }, spacing: { line: 360, after: 200 } },
      { run: { text: 'Contents', size: 24, bold: true }, spacing: { after: 120 } },
      { run: { text: '  One', size: 24 } },
      { run: { text: '    Dawn', size: 24 } },
      { run: { text: '  Two', size: 24 } },
      { run: { text: '    Dusk', size: 24 } },
      { run: { text: '    Empty', size: 24 } },
      { run: { text: '' }, spacing: { after: 120 } },
      { style: 'Heading1', run: { text: 'One', size: 26, bold: true }, spacing: { before: 200, after: 120, line: 360 } },
      { style: 'Heading2', run: { text: 'Dawn', size: 24, bold: true }, spacing: { before: 200, after: 120, line: 360 } },
      { run: { text: 'Morning <came> & "went", it\'s said.', size: 24 }, spacing: { line: 360, after: 120 } },
      { style: 'Heading1', run: { text: 'Two', size: 26, bold: true }, spacing: { before: 200, after: 120, line: 360 } },
      { style: 'Heading2', run: { text: 'Dusk', size: 24, bold: true }, spacing: { before: 200, after: 120, line: 360 } },
      { run: { text: 'Evening.', size: 24 }, spacing: { line: 360, after: 120 } },
    ]);
  });

  it('drop the raw sheet and the control characters XML cannot carry', () => {
    const plans = docxParagraphs(sheet([{ type: 'txt_raw', text: 'raw' }, { type: 'paragraph', text: 'bell\u0007 tab\t ok\ufffe' }]));
    expect(plans).toEqual([{ run: { text: 'bell tab\t ok', size: 24 }, spacing: { line: 360, after: 120 } }]);
  });
});

describe('EPUB files', () => {
  const uuid = '0b4a8a7e-3c2e-4d6b-9a3f-1c2d3e4f5a6b';
  const when = new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 678));

  it('cut a book into chapters at its chapter headings', () => {
    expect(epubChapters(book)).toEqual([
      { id: 'chapter-1', title: 'Dawn', paragraphs: ['Morning <came> & "went", it\'s said.'] },
      { id: 'chapter-2', title: 'Dusk', paragraphs: ['Evening.'] },
    ]);
  });

  it('link parts to their first chapter file, chapters to the first file of that title, and leave out entries with no file', () => {
    const twice: ExportDocument = {
      ...book,
      blocks: [
        { type: 'toc', entries: [{ text: 'Same', level: 'chapter' }, { text: 'Same', level: 'chapter' }, { text: 'Alone', level: 'part' }] },
        { type: 'heading', level: 2, text: 'Same' },
        { type: 'paragraph', text: 'a' },
        { type: 'heading', level: 2, text: 'Same' },
      ],
    };
    expect(navItems(book, epubChapters(book))).toEqual([
      '<li class="part"><a href="chapter-1.xhtml">One</a></li>',
      '<li><a href="chapter-1.xhtml">Dawn</a></li>',
      '<li class="part"><a href="chapter-2.xhtml">Two</a></li>',
      '<li><a href="chapter-2.xhtml">Dusk</a></li>',
    ]);
    expect(navItems(twice, epubChapters(twice))).toEqual(['<li><a href="chapter-1.xhtml">Same</a></li>', '<li><a href="chapter-1.xhtml">Same</a></li>']);
  });

  it('write one chapter for a sheet, under its own chapter title', () => {
    const entries = epubEntries(sheet([{ type: 'txt_raw', text: 'raw' }, { type: 'paragraph', text: 'Typed.' }]), uuid, when);
    expect(entries.map((e) => [e.path, e.stored])).toEqual([
      ['mimetype', true],
      ['META-INF/container.xml', false],
      ['OEBPS/nav.xhtml', false],
      ['OEBPS/chapter-1.xhtml', false],
      ['OEBPS/content.opf', false],
    ]);
    expect(entries[0]!.text).toBe('application/epub+zip');
    expect(entries[3]!.text).toBe(
      [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<!DOCTYPE html>',
        '<html xmlns="http://www.w3.org/1999/xhtml">',
        '<head>',
        '  <title>Novel — лист 3</title>',
        '</head>',
        '<body>',
        '  <h1>Novel — лист 3</h1>',
        '  <p>Typed.</p>',
        '</body>',
        '</html>',
      ].join('\n'),
    );
    expect(entries[2]!.text).toContain('    <ol>\n      <li><a href="chapter-1.xhtml">Novel — лист 3</a></li>\n    </ol>');
  });

  it('escape text, keep the apostrophe, and write the package with identifier, language and modification time', () => {
    const entries = epubEntries(book, uuid, when);
    expect(entries.find((e) => e.path === 'OEBPS/chapter-1.xhtml')!.text).toContain(
      '  <p>Morning &lt;came&gt; &amp; &quot;went&quot;, it\'s said.</p>',
    );
    expect(entries.at(-1)!.text).toBe(
      [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="book-id">',
        '  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/">',
        `    <dc:identifier id="book-id">urn:uuid:${uuid}</dc:identifier>`,
        '    <dc:title>Novel</dc:title>',
        '    <dc:language>en</dc:language>',
        '    <meta property="dcterms:modified">2026-01-02T03:04:05Z</meta>',
        '  </metadata>',
        '  <manifest>',
        '    <item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>',
        '    <item id="chapter-1" href="chapter-1.xhtml" media-type="application/xhtml+xml"/>',
        '<item id="chapter-2" href="chapter-2.xhtml" media-type="application/xhtml+xml"/>',
        '  </manifest>',
        '  <spine>',
        '    <itemref idref="chapter-1"/>',
        '<itemref idref="chapter-2"/>',
        '  </spine>',
        '</package>',
      ].join('\n'),
    );
  });

  it('refuses a document without chapters', () => {
    const onlyTitle: ExportDocument = { ...book, blocks: [{ type: 'title', text: 'Novel' }, { type: 'heading', level: 1, text: 'One' }] };
    expect(() => epubEntries(onlyTitle, uuid, when)).toThrow('EPUB requires at least one chapter.');
  });
});
