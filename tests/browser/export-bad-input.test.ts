// Awkward books exported in every format: each gives a valid file, checked by the real
// readers, or a clear message and no file at all. Nothing the writer typed becomes markup.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import JSZip from 'jszip';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium, openFixture } from '../support/browser';
import { ExportMessages, type ExportFormat, type MenuResult } from '../../ui/export';
import type { BookCase } from './fixtures/export-page';
import { convertWithLibreOffice, missingInOrder, requireReader, runReader, words } from './fixtures/readers';

// The readers start a JVM or LibreOffice: on a busy machine one check can take minutes.
const READER_TIME = { timeout: 600_000 };

const FORMATS: ExportFormat[] = ['pdf', 'docx', 'epub', 'txt', 'md'];
const SPECIALS = '<b>Bold</b> & "quoted" ]]> it\'s';
const CONTROLS = 'Bell\u0007 and\u0001 escape\u001b';

const typedLine = (i: number) => `Sheet ${i} of a long book, typed line by line until the margin.`;

const cases: Array<{ name: string; book: BookCase; message?: string; words?: string[] }> = [
  { name: 'an empty book', book: { title: 'Empty', parts: [] }, message: ExportMessages.emptyBook },
  {
    name: 'a book of blank sheets',
    book: { title: 'Blank', parts: [{ title: 'One', chapters: [{ title: 'Blank', sheets: [['   ', ''], []] }] }] },
    message: ExportMessages.emptyBook,
  },
  {
    name: 'a chapter with no sheets beside one with text',
    book: {
      title: 'Gaps',
      parts: [{ title: 'One', chapters: [{ title: 'Nothing here', sheets: [] }, { title: 'Here', sheets: [['Some text.']] }] }],
      looseChapters: [{ title: 'Also nothing', sheets: [] }],
    },
    words: ['Gaps', 'Here', 'Some', 'text.'],
  },
  {
    name: 'markup and XML specials in titles and text',
    book: {
      title: SPECIALS,
      parts: [{ title: '<i>Part</i> & co', chapters: [{ title: '<script>alert(1)</script>', sheets: [[`Text ${SPECIALS} <p>&amp;</p>`]] }] }],
    },
    words: [...words(SPECIALS), '<script>alert(1)</script>', 'Text', ...words(SPECIALS), '<p>&amp;</p>'],
  },
  {
    name: 'control characters in titles and text',
    book: { title: CONTROLS, parts: [], looseChapters: [{ title: `Chapter\u0002`, sheets: [[`Line${'\u0003'} with controls`]] }] },
    words: ['with', 'controls'],
  },
  {
    name: 'a book of 1,000 sheets',
    book: {
      title: 'Long',
      parts: Array.from({ length: 10 }, (_, p) => ({
        title: `Part ${p + 1}`,
        chapters: Array.from({ length: 10 }, (_, c) => ({
          title: `Chapter ${p + 1}.${c + 1}`,
          sheets: Array.from({ length: 10 }, (_, s) => Array.from({ length: 5 }, () => typedLine(p * 100 + c * 10 + s))),
        })),
      })),
    },
    words: ['Long', 'Part', '10', 'Chapter', '10.10', 'Sheet', '999'],
  },
];

let browser: Browser;
let page: Page;
const out = mkdtempSync(path.join(tmpdir(), 'folioloom-export-bad-'));
const made = new Map<string, { result: MenuResult; file: string | null }>();

function fileOf(name: string, format: ExportFormat): string {
  const found = made.get(`${name}.${format}`);
  if (!found?.file) throw new Error(`no ${format} was made for ${name}: ${JSON.stringify(found?.result)}`);
  return found.file;
}

beforeAll(async () => {
  for (const reader of ['epubcheck', 'qpdf', 'pdftotext', 'soffice']) requireReader(reader);
  browser = await launchChromium();
  ({ page } = await openFixture(browser, 'tests/browser/fixtures/export-page.ts', 'exportTest'));
  for (const [index, testCase] of cases.entries()) {
    const folder = path.join(out, String(index));
    mkdirSync(folder);
    for (const format of FORMATS) {
      const { result, saved } = (await page.evaluate(
        async ([description, format]) => {
          const api = (window as unknown as { exportTest: import('./fixtures/export-page').ExportTestApi }).exportTest;
          const { env, saved } = api.capturingEnvironment();
          const { book, source } = api.bookFromCase(description);
          const result = await api.exporting.exportBook(env, book, source, format);
          return { result, saved: saved.map((s) => ({ fileName: s.fileName, base64: api.toBase64(s.bytes) })) };
        },
        [testCase.book, format] as const,
      )) as { result: MenuResult; saved: Array<{ fileName: string; base64: string }> };
      let file: string | null = null;
      if (saved[0]) {
        file = path.join(folder, saved[0].fileName);
        writeFileSync(file, Buffer.from(saved[0].base64, 'base64'));
      }
      made.set(`${testCase.name}.${format}`, { result, file });
    }
  }
}, 300_000);

afterAll(async () => {
  await browser?.close();
  rmSync(out, { recursive: true, force: true });
});

const refused = cases.filter((c) => c.message);
const written = cases.filter((c) => !c.message);

describe('books that cannot be exported', READER_TIME, () => {
  it.each(refused)('$name: every format gives the message and writes nothing', ({ name, message }) => {
    for (const format of FORMATS) expect(made.get(`${name}.${format}`)).toEqual({ result: { message }, file: null });
  });
});

describe.each(written)('$name', READER_TIME, ({ name, words: expected }) => {
  it('gives a file in every format', () => {
    for (const format of FORMATS) {
      expect(made.get(`${name}.${format}`)?.result).toEqual({});
      expect(path.basename(fileOf(name, format))).not.toMatch(/[<>:"/\\|?*\u0000-\u001f]/);
    }
  });

  it('EPUB passes epubcheck, with every text escaped', async () => {
    const epub = fileOf(name, 'epub');
    const run = await runReader('epubcheck', [epub], 600_000);
    expect(`${run.stdout}${run.stderr}`).toMatch(/No errors or warnings detected/);
    const zip = await JSZip.loadAsync(readFileSync(epub));
    for (const entry of ['OEBPS/nav.xhtml', 'OEBPS/chapter-1.xhtml', 'OEBPS/content.opf']) {
      const xml = await zip.file(entry)!.async('string');
      expect(xml, entry).not.toMatch(/<\/?(b|i|script)>|<p>&amp;|\]\]>|[\u0000-\u0008]/);
    }
  });

  it('PDF passes qpdf and gives its words back', async () => {
    const pdf = fileOf(name, 'pdf');
    const check = await runReader('qpdf', ['--check', pdf]);
    expect(check.status, check.stdout + check.stderr).toBe(0);
    const text = (await runReader('pdftotext', ['-enc', 'UTF-8', pdf, '-'])).stdout;
    const all = words(text);
    for (const word of expected!) expect(all, word).toContain(word);
  });

  it('plain text and Markdown hold the words, with the markup as typed', () => {
    for (const format of ['txt', 'md'] as const) {
      const all = words(readFileSync(fileOf(name, format), 'utf8'));
      expect(missingInOrder(expected!.slice(0, 1), all, () => true)).toBeNull();
      for (const word of expected!) expect(all, `${format}: ${word}`).toContain(word);
    }
  });
});

describe('DOCX of every awkward book', READER_TIME, () => {
  it('LibreOffice opens each one and finds its words', async () => {
    const docx = written.map(({ name }) => fileOf(name, 'docx'));
    const converted = path.join(out, 'libreoffice');
    await convertWithLibreOffice(docx, 'txt:Text (encoded):UTF8', converted);
    for (const [i, { name }] of written.entries()) {
      const text = readFileSync(path.join(converted, `${path.basename(docx[i]!, '.docx')}.txt`), 'utf8');
      for (const word of written[i]!.words!) expect(words(text), `${name}: ${word}`).toContain(word);
    }
  });
});
