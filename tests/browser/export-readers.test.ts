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
import { requireReader } from './fixtures/readers';
import { bookWordsOf, expectGolden, expectValidDocx, expectValidEpub, expectValidPdf, GOLDEN } from './fixtures/reader-checks';

// The readers start a JVM or LibreOffice: on a busy machine one check can take minutes.
const READER_TIME = { timeout: 600_000 };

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

describe('the fixture book in every format', READER_TIME, () => {
  it('downloads each file under the book title with the format extension', () => {
    expect([...files.values()].map((file) => path.basename(file))).toEqual(FORMATS.map((format) => `${FIXTURE_TITLE}.${format}`));
  });

  it.each([
    ['txt', 'book.txt'],
    ['md', 'book.md'],
  ] as const)('%s matches its golden file byte for byte', (format, golden) => {
    if (process.env.FOLIOLOOM_WRITE_GOLDEN) writeFileSync(path.join(GOLDEN, golden), readFileSync(files.get(format)!));
    expectGolden(files.get(format)!, golden);
  });

  it('EPUB passes epubcheck without errors or warnings', async () => {
    await expectValidEpub(files.get('epub')!);
  });

  it('PDF passes qpdf --check, embeds Tinos as a subset and gives back every word in order', async () => {
    await expectValidPdf(files.get('pdf')!, bookWordsOf(files.get('txt')!));
  });

  it('DOCX converted by LibreOffice gives back every word in order, headings in Title / Heading 1 / Heading 2', async () => {
    await expectValidDocx(files.get('docx')!, bookWordsOf(files.get('txt')!), path.join(out, 'libreoffice'));
  });
});
