// The fixture book exported in every format by the page in headless Chromium, saved
// through the browser's real download, and handed to the readers an editor, an e-reader
// or a publisher would use: epubcheck, qpdf, poppler, LibreOffice. Plain text and
// Markdown are compared byte for byte with golden files.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Download, Page } from 'playwright-core';
import { launchChromium, openFixture } from '../support/browser';
import type { ExportFormat, MenuResult } from '../../ui/export';
import { FIXTURE_TITLE } from './fixtures/export-book';
import { convertWithLibreOffice, missingInOrder, requireReader, runReader, words } from './fixtures/readers';

const GOLDEN = path.join(path.dirname(new URL(import.meta.url).pathname), 'fixtures', 'golden');
const FORMATS: ExportFormat[] = ['pdf', 'docx', 'epub', 'txt', 'md'];

let browser: Browser;
let page: Page;
const out = mkdtempSync(path.join(tmpdir(), 'folioloom-export-'));
const files = new Map<ExportFormat, string>();

/** Runs an export in the page and waits for the download it starts, if any. */
async function exportAndDownload(script: string): Promise<{ result: MenuResult; download: Download | null }> {
  const arriving = page.waitForEvent('download', { timeout: 20_000 }).catch(() => null);
  const result = (await page.evaluate(script)) as MenuResult;
  return { result, download: result.successDownload ? await arriving : null };
}

beforeAll(async () => {
  for (const reader of ['epubcheck', 'qpdf', 'pdffonts', 'pdftotext', 'soffice']) requireReader(reader);
  browser = await launchChromium();
  ({ page } = await openFixture(browser, 'tests/browser/fixtures/export-page.ts', 'exportTest'));
  await page.evaluate(`(async () => { window.fixture = await window.exportTest.openFixtureBook(); })()`);
  for (const format of FORMATS) {
    const { result, download } = await exportAndDownload(`(async () => {
      const { exporting, downloadEnvironment } = window.exportTest;
      return exporting.exportBook(downloadEnvironment(), window.fixture.book, window.fixture.store, '${format}');
    })()`);
    if (!download) throw new Error(`the ${format} export started no download: ${JSON.stringify(result)}`);
    const file = path.join(out, download.suggestedFilename());
    await download.saveAs(file);
    files.set(format, file);
  }
});

afterAll(async () => {
  await browser?.close();
  if (!process.env.FOLIOLOOM_KEEP_EXPORTS) rmSync(out, { recursive: true, force: true });
});

/** The words of the book in reading order: the plain-text export, itself checked against its golden file. */
function bookWords(): string[] {
  return words(readFileSync(files.get('txt')!, 'utf8'));
}

describe('the fixture book in every format', () => {
  it('downloads each file under the book title with the format extension', () => {
    expect([...files.values()].map((file) => path.basename(file))).toEqual(FORMATS.map((format) => `${FIXTURE_TITLE}.${format}`));
  });

  it.each([
    ['txt', 'book.txt'],
    ['md', 'book.md'],
  ] as const)('%s matches its golden file byte for byte', (format, golden) => {
    const made = readFileSync(files.get(format)!);
    if (process.env.FOLIOLOOM_WRITE_GOLDEN) writeFileSync(path.join(GOLDEN, golden), made);
    expect(made.equals(readFileSync(path.join(GOLDEN, golden)))).toBe(true);
  });

  it('EPUB passes epubcheck without errors or warnings', () => {
    const run = runReader('epubcheck', [files.get('epub')!]);
    expect(`${run.stdout}\n${run.stderr}`).toMatch(/No errors or warnings detected/);
    expect(run.status).toBe(0);
  });

  it('PDF passes qpdf --check and embeds Tinos as a subset', () => {
    const pdf = files.get('pdf')!;
    const check = runReader('qpdf', ['--check', pdf]);
    expect(check.status, check.stdout + check.stderr).toBe(0);
    expect(check.stdout).toMatch(/No syntax or stream encoding errors found/);
    const fonts = runReader('pdffonts', [pdf]).stdout.split('\n').slice(2).filter((line) => line.trim() !== '');
    expect(fonts).toHaveLength(1);
    // name, type, encoding, emb, sub, uni
    expect(fonts[0]).toMatch(/^[A-Z]{6}\+Tinos(-Regular)?\s+(CID )?TrueType.*\syes\s+yes\s+yes\s/);
  });

  it('PDF gives back every word of the book in order, with only page numbers between', () => {
    const text = runReader('pdftotext', ['-enc', 'UTF-8', files.get('pdf')!, '-']).stdout;
    // The contents list has its heading in the PDF; Tinos has no emoji, drawn as the missing-glyph shape.
    const expected = bookWords();
    expected.splice(words(FIXTURE_TITLE).length, 0, 'Contents');
    const noEmoji = (list: string[]) => list.map((w) => w.replace(/\p{Extended_Pictographic}/gu, '')).filter((w) => w !== '');
    expect(missingInOrder(noEmoji(expected), noEmoji(words(text)), (token) => /^\d+$/.test(token))).toBeNull();
  });

  it('DOCX converted by LibreOffice gives back every word in order, headings in Title / Heading 1 / Heading 2', () => {
    const docx = files.get('docx')!;
    const converted = path.join(out, 'libreoffice');
    const textRun = convertWithLibreOffice([docx], 'txt:Text (encoded):UTF8', converted);
    const base = path.join(converted, path.basename(docx, '.docx'));
    const text = readFileSync(`${base}.txt`, 'utf8').replace(/^\uFEFF/, '');
    const expected = bookWords();
    expected.splice(words(FIXTURE_TITLE).length, 0, 'Contents');
    expect(missingInOrder(expected, words(text), () => false), textRun.stderr).toBeNull();
    convertWithLibreOffice([docx], 'fodt', converted);
    const flat = readFileSync(`${base}.fodt`, 'utf8');
    const parents = new Map([...flat.matchAll(/<style:style style:name="([^"]+)" style:family="paragraph" style:parent-style-name="([^"]+)"/g)].map((m) => [m[1]!, m[2]!]));
    const styled = [...flat.matchAll(/<text:(h|p) [^>]*?text:style-name="([^"]+)"[^>/]*>(.*?)<\/text:\1>/gs)]
      .map((m) => [parents.get(m[2]!) ?? m[2]!, m[3]!.replace(/<[^>]+>/g, '')] as const)
      .filter(([style]) => style !== 'Standard');
    expect(styled).toEqual([
      ['Title', FIXTURE_TITLE],
      ['Heading_20_1', 'Часть первая'],
      ['Heading_20_2', 'Глава 1. Утро'],
      ['Heading_20_2', 'Глава 2. «Письмо»'],
      ['Heading_20_1', 'Part Two: The Road'],
      ['Heading_20_2', 'Chapter 3 — Night'],
      ['Heading_20_2', 'Эпилог'],
    ]);
  });
});
