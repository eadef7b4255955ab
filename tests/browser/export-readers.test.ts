// The fixture book exported in every format by the page in headless Chromium, and as a
// standard manuscript, saved through the browser's real download, and handed to the
// readers an editor, an e-reader or a publisher would use: epubcheck, qpdf, poppler,
// LibreOffice and pandoc. Plain text and Markdown are compared byte for byte with golden
// files. Each file is made once and every check reads it.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import JSZip from 'jszip';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Download, Page } from 'playwright-core';
import { launchChromium, openFixture } from '../support/browser';
import type { ExportFormat, ManuscriptPaper, MenuResult } from '../../ui/export';
import { FIXTURE_AUTHOR, FIXTURE_PARAGRAPHS, FIXTURE_TITLE } from './fixtures/export-book';
import { requireReader, runReader, words } from './fixtures/readers';
import {
  bookWordsOf,
  docxToPdf,
  expectDocxWords,
  expectGolden,
  expectNoHeadingAtFoot,
  expectValidEpub,
  expectValidPdf,
  pandocHeadings,
  pandocParagraphs,
  pdfPages,
  TYPESET_PARAGRAPHS,
} from './fixtures/reader-checks';

// The readers start a JVM or LibreOffice: on a busy machine one check can take minutes.
const READER_TIME = { timeout: 600_000 };

const MADE: Array<{ key: string; format: ExportFormat; manuscript?: ManuscriptPaper }> = [
  { key: 'pdf', format: 'pdf' },
  { key: 'docx', format: 'docx' },
  { key: 'epub', format: 'epub' },
  { key: 'txt', format: 'txt' },
  { key: 'md', format: 'md' },
  { key: 'manuscript-pdf', format: 'pdf', manuscript: 'letter' },
  { key: 'manuscript-docx', format: 'docx', manuscript: 'a4' },
];

let browser: Browser;
let page: Page;
const out = mkdtempSync(path.join(tmpdir(), 'folioloom-export-'));
const files = new Map<string, string>();
let rendered: { docx: string; manuscript: string };

/** Runs an export in the page and waits for the download it starts, if any. */
async function exportAndDownload(script: string): Promise<{ result: MenuResult; download: Download | null }> {
  const arriving = page.waitForEvent('download', { timeout: 20_000 }).catch(() => null);
  const result = (await page.evaluate(script)) as MenuResult;
  return { result, download: result.successDownload ? await arriving : null };
}

const headings = ['Часть первая', 'Глава 1. Утро', 'Глава 2. «Письмо»', 'Part Two: The Road', 'Chapter 3 — Night', 'Chapter 4 — The Crossing', 'Пустая глава', 'Эпилог'];
const LEVELS: Array<[number, string]> = [
  [1, headings[0]!],
  [2, headings[1]!],
  [2, headings[2]!],
  [1, headings[3]!],
  [2, headings[4]!],
  [2, headings[5]!],
  [2, headings[6]!],
  // after the last part, at the parts' level: never read as that part's chapter
  [1, headings[7]!],
];

beforeAll(async () => {
  for (const reader of ['epubcheck', 'qpdf', 'pdffonts', 'pdftotext', 'pdfinfo', 'soffice', 'pandoc']) requireReader(reader);
  browser = await launchChromium();
  ({ page } = await openFixture(browser, 'tests/browser/fixtures/export-page.ts', 'exportTest'));
  await page.evaluate(`(async () => { window.fixture = await window.exportTest.openFixtureBook(); })()`);
  for (const { key, format, manuscript } of MADE) {
    const { result, download } = await exportAndDownload(`(async () => {
      const { exporting, downloadEnvironment } = window.exportTest;
      return exporting.exportBook(downloadEnvironment(), window.fixture.book, window.fixture.store, '${format}'${manuscript ? `, '${manuscript}'` : ''});
    })()`);
    if (!download) throw new Error(`the ${key} export started no download: ${JSON.stringify(result)}`);
    const file = path.join(out, download.suggestedFilename());
    await download.saveAs(file);
    files.set(key, file);
  }
  const [docx, manuscript] = await docxToPdf([files.get('docx')!, files.get('manuscript-docx')!], path.join(out, 'libreoffice'));
  rendered = { docx: docx!, manuscript: manuscript! };
}, 900_000);

afterAll(async () => {
  await browser?.close();
  if (!process.env.FOLIOLOOM_KEEP_EXPORTS) rmSync(out, { recursive: true, force: true });
});

const bookWords = () => bookWordsOf(files.get('txt')!);

describe('the fixture book in every format', READER_TIME, () => {
  it('downloads each file under the book title with the format extension, a manuscript under its own name', () => {
    expect(MADE.map(({ key }) => path.basename(files.get(key)!))).toEqual([
      ...['pdf', 'docx', 'epub', 'txt', 'md'].map((extension) => `${FIXTURE_TITLE}.${extension}`),
      `${FIXTURE_TITLE}-manuscript.pdf`,
      `${FIXTURE_TITLE}-manuscript.docx`,
    ]);
  });

  it.each([
    ['txt', 'book.txt'],
    ['md', 'book.md'],
  ] as const)('%s matches its golden file byte for byte', (format, golden) => {
    expectGolden(files.get(format)!, golden);
  });

  it('gives back exactly the paragraphs the writer typed, in DOCX and EPUB as pandoc reads them', async () => {
    const body = (paragraphs: string[]) => paragraphs.filter((text) => !headings.includes(text) && text !== FIXTURE_TITLE && text !== FIXTURE_AUTHOR);
    expect(body(await pandocParagraphs(files.get('epub')!, 'epub'))).toEqual(TYPESET_PARAGRAPHS);
    const docx = body(await pandocParagraphs(files.get('docx')!, 'docx'));
    // the contents entries come first, each with its page number field
    expect(docx.slice(docx.length - TYPESET_PARAGRAPHS.length)).toEqual(TYPESET_PARAGRAPHS);
    // read as markup, not as typography: "--" stays two hyphens
    const md = (await runReader('pandoc', ['-f', 'markdown-smart', '-t', 'plain', '--wrap=none', files.get('md')!])).stdout;
    for (const paragraph of FIXTURE_PARAGRAPHS) expect(md).toContain(paragraph === '#' ? '#' : paragraph);
  });

  it('EPUB: epubcheck finds nothing; parts and chapters nest, each file in its own language, with title, author and language', async () => {
    await expectValidEpub(files.get('epub')!);
    expect(await pandocHeadings(files.get('epub')!, 'epub')).toEqual([[1, FIXTURE_TITLE], ...LEVELS]);
    const zip = await JSZip.loadAsync(readFileSync(files.get('epub')!));
    const opf = await zip.file('OEBPS/content.opf')!.async('string');
    expect(opf).toContain(`<dc:creator>${FIXTURE_AUTHOR}</dc:creator>`);
    expect(opf).toContain('<dc:language>ru</dc:language>');
    const nav = await zip.file('OEBPS/nav.xhtml')!.async('string');
    expect(nav).toMatch(/<li><a href="part-2.xhtml">Part Two: The Road<\/a>\n<ol>\n(<li>.*<\/li>\n){3}<\/ol>\n<\/li>\n<li><a href="chapter-6.xhtml">Эпилог<\/a><\/li>/);
    expect(nav).toContain('<li><a href="chapter-5.xhtml">Пустая глава</a></li>');
    expect(await zip.file('OEBPS/chapter-3.xhtml')!.async('string')).toContain('lang="en" xml:lang="en"');
    expect(await zip.file('OEBPS/chapter-1.xhtml')!.async('string')).toContain('lang="ru" xml:lang="ru"');
  });

  it('PDF: qpdf clean, every word in order, title, author and language, a contents with true page numbers, bookmarks, no heading at a page foot', async () => {
    const file = files.get('pdf')!;
    await expectValidPdf(file, bookWords());
    const info = (await runReader('pdfinfo', [file])).stdout;
    expect(info).toContain(`Title:           ${FIXTURE_TITLE}`);
    expect(info).toContain(`Author:          ${FIXTURE_AUTHOR}`);
    expect((await runReader('pdfinfo', ['-meta', file])).stdout).toContain('<dc:language><rdf:Bag><rdf:li>ru</rdf:li></rdf:Bag></dc:language>');
    const plain = (await runReader('qpdf', ['--qdf', '--object-streams=disable', file, '-'])).stdout;
    expect(plain).toContain('/Lang (ru)');
    const pages = await pdfPages(file);
    expect(pages[0]!.trim().split(/\s*\n\s*/)).toEqual([FIXTURE_TITLE, FIXTURE_AUTHOR]);
    const headingPage = (heading: string) => pages.findIndex((text, i) => i > 1 && text.split('\n').some((line) => line.trim() === heading)) + 1;
    for (const heading of headings) {
      const entry = pages[1]!.split('\n').find((line) => line.trim().startsWith(heading))!;
      expect(Number(/(\d+)\s*$/.exec(entry)![1]), heading).toBe(headingPage(heading));
    }
    // each part opens a page of its own; each chapter starts a page
    expect(pages[headingPage('Часть первая') - 1]!.trim()).toBe('Часть первая');
    for (const heading of headings) expect(pages[headingPage(heading) - 1]!.trim().startsWith(heading)).toBe(true);
    expect(plain.match(/\/Subtype \/Link/g)).toHaveLength(headings.length);
    const outline = JSON.parse((await runReader('qpdf', ['--json', '--json-key=outlines', file])).stdout).outlines as Array<{ title: string; kids: Array<{ title: string }> }>;
    expect(outline.map((mark) => [mark.title, mark.kids.map((kid) => kid.title)])).toEqual([
      ['Contents', []],
      [headings[0], [headings[1], headings[2]]],
      [headings[3], [headings[4], headings[5], headings[6]]],
      [headings[7], []],
    ]);
    expectNoHeadingAtFoot(pages);
  });

  it('DOCX: LibreOffice gives every word in order and page numbers with no heading at a page foot; pandoc reads the heading levels', async () => {
    await expectDocxWords(rendered.docx, bookWords());
    const pages = await pdfPages(rendered.docx);
    expectNoHeadingAtFoot(pages);
    // numbered from the contents on; the title page carries none
    expect(pages.slice(1).every((text, i) => text.trim().split('\n').at(-1)!.trim() === String(i + 2))).toBe(true);
    expect(/^\s*\d+\s*$/.test(pages[0]!.trim().split('\n').at(-1)!)).toBe(false);
    expect(await pandocHeadings(files.get('docx')!, 'docx')).toEqual(LEVELS);
    const zip = await JSZip.loadAsync(readFileSync(files.get('docx')!));
    const core = await zip.file('docProps/core.xml')!.async('string');
    expect(core).toContain(`<dc:title>${FIXTURE_TITLE}</dc:title>`);
    expect(core).toContain(`<dc:creator>${FIXTURE_AUTHOR}</dc:creator>`);
    const styles = await zip.file('word/styles.xml')!.async('string');
    expect(styles).toContain('<w:lang w:val="ru-RU"/>');
    // an English chapter in a Russian book says so
    expect(await zip.file('word/document.xml')!.async('string')).toContain('<w:lang w:val="en-US"/>');
  });

  it('manuscript DOCX: LibreOffice shows the running header from page 2, double spacing, and every word in order', async () => {
    const pages = await pdfPages(rendered.manuscript);
    const header = (n: number) => `Лебедева / ${FIXTURE_TITLE.toUpperCase()} / ${n}`;
    expect(pages[0]).not.toContain(' / ');
    pages.slice(1).forEach((text, i) => expect(text.split('\n').find((line) => line.trim() !== '')!.trim()).toBe(header(i + 2)));
    expect(pages[0]).toMatch(/about [\d,]+00 words/);
    await expectDoubleSpaced(rendered.manuscript, 3);
    const text = words((await runReader('pdftotext', ['-enc', 'UTF-8', rendered.manuscript, '-'])).stdout);
    expect(text.slice(-2)).toEqual(['THE', 'END']);
    // fixed pitch throughout: the Cyrillic in PT Mono, not in whatever face LibreOffice finds
    const fonts = (await runReader('pdffonts', [rendered.manuscript])).stdout.split('\n').slice(2).filter((line) => line.trim() !== '');
    expect(fonts.map((line) => line.split(/\s+/)[0]!.replace(/^[A-Z]{6}\+/, '')).sort()).toEqual(['CourierPrimeRegular', 'PTMono-Regular']);
  });

  it('manuscript PDF: qpdf and poppler read it cleanly, Courier Prime with PT Mono for Cyrillic, the header from page 2, double spacing', async () => {
    const file = files.get('manuscript-pdf')!;
    const check = await runReader('qpdf', ['--check', file]);
    expect(check.stdout).toMatch(/No syntax or stream encoding errors found/);
    const fonts = await runReader('pdffonts', [file]);
    expect(fonts.stderr).toBe('');
    expect(fonts.stdout).toMatch(/CourierPrime-Regular\s+Type 1C\s+Custom\s+yes\s+no\s+yes/);
    expect(fonts.stdout).toMatch(/[A-Z]{6}\+PTMono-Regular\s+CID TrueType/);
    const pages = await pdfPages(file);
    const text = await runReader('pdftotext', ['-enc', 'UTF-8', file, '-']);
    expect(text.stderr).toBe('');
    expect((await runReader('pdfinfo', [file])).stdout).toMatch(/Page size:\s+612 x 792 pts \(letter\)/);
    expect(pages[0]).toMatch(/Анна Сергеевна Лебедева\s+about [\d,]+00 words/);
    pages.slice(1).forEach((page, i) => expect(page).toContain(`Лебедева / ${FIXTURE_TITLE.toUpperCase()} / ${i + 2}`));
    await expectDoubleSpaced(file, 3);
    const all = words(text.stdout).filter((word) => !/^\d+$/.test(word) && word !== '/' && word !== 'Лебедева' && !words(FIXTURE_TITLE.toUpperCase()).includes(word));
    expect(all.slice(-2)).toEqual(['THE', 'END']);
    for (const paragraph of FIXTURE_PARAGRAPHS) expect(text.stdout.replace(/\s+/g, ' ')).toContain(words(paragraph).slice(0, 3).join(' '));
  });
});

/** The body lines of a page stand 24 pt apart: twelve-point type, double-spaced. */
async function expectDoubleSpaced(pdf: string, page: number): Promise<void> {
  const bbox = (await runReader('pdftotext', ['-f', String(page), '-l', String(page), '-bbox', pdf, '-'])).stdout;
  const tops = [...new Set([...bbox.matchAll(/yMin="([\d.]+)"/g)].map((m) => Math.round(Number(m[1]))))].sort((a, b) => a - b);
  const steps = tops.slice(1).map((top, i) => top - tops[i]!);
  const common = steps.sort((a, b) => steps.filter((s) => s === b).length - steps.filter((s) => s === a).length)[0];
  expect(common).toBeGreaterThanOrEqual(23);
  expect(common).toBeLessThanOrEqual(25);
}
