// The parts of each format a reader relies on, read from real bytes made in the page:
// the sheet snapshot's pixels, the PDF's pages and font failure, the EPUB's first entry,
// the DOCX's styles and runs, and sheet and note exports through the browser download.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import JSZip from 'jszip';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Download, Page } from 'playwright-core';
import { launchChromium, openFixture } from '../support/browser';
import type { ExportDocument, MenuResult } from '../../ui/export';
import type { ExportTestApi } from './fixtures/export-page';
import { NOTE_ID } from './fixtures/export-book';
import { runReader, words } from './fixtures/readers';

// The readers start a JVM or LibreOffice: on a busy machine one check can take minutes.
const READER_TIME = { timeout: 600_000 };

let browser: Browser;
let page: Page;
const out = mkdtempSync(path.join(tmpdir(), 'folioloom-export-details-'));

type PageFn<A, R> = (api: ExportTestApi, arg: A) => Promise<R>;

/** Runs a function against the fixture's API in the page; it must not use anything from this file. */
function inPage<A, R>(fn: PageFn<A, R>, arg: A): Promise<R> {
  return page.evaluate(
    ([source, value]) => {
      const api = (window as unknown as { exportTest: ExportTestApi }).exportTest;
      return (new Function(`return (${source})`)() as PageFn<unknown, unknown>)(api, value);
    },
    [fn.toString(), arg] as const,
  ) as Promise<R>;
}

async function withDownload<R>(run: () => Promise<R>): Promise<{ result: R; download: Download | null }> {
  const arriving = page.waitForEvent('download', { timeout: 20_000 }).catch(() => null);
  const result = await run();
  const download = (result as MenuResult | undefined)?.successDownload || result === undefined ? await arriving : null;
  return { result, download };
}

async function saved(download: Download): Promise<string> {
  const file = path.join(out, download.suggestedFilename());
  await download.saveAs(file);
  return file;
}

beforeAll(async () => {
  browser = await launchChromium();
  ({ page } = await openFixture(browser, 'tests/browser/fixtures/export-page.ts', 'exportTest'));
});

afterAll(async () => {
  await browser?.close();
  rmSync(out, { recursive: true, force: true });
});

describe('sheet snapshot', READER_TIME, () => {
  interface Probe {
    /** Darkest channel sum found in the box, 765 for pure white. */
    darkest: number;
    /** Pixels that are not the paper colour. */
    inked: number;
    reddest: number;
  }

  /** Decodes a PNG with the browser's own decoder and reads boxes of it. */
  const probe = (bytes: Buffer, boxes: Array<[number, number, number, number]>) =>
    inPage(
      async (_api, [base64, boxList]) => {
        const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([data], { type: 'image/png' }));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d')!;
        context.drawImage(bitmap, 0, 0);
        const probes = boxList.map(([x, y, w, h]) => {
          const pixels = context.getImageData(x, y, w, h).data;
          let darkest = 765;
          let inked = 0;
          let reddest = 0;
          for (let i = 0; i < pixels.length; i += 4) {
            const [r, g, b] = [pixels[i]!, pixels[i + 1]!, pixels[i + 2]!];
            darkest = Math.min(darkest, r + g + b);
            if (Math.abs(r - 0xf2) + Math.abs(g - 0xea) + Math.abs(b - 0xd8) > 12) inked++;
            reddest = Math.max(reddest, r - g);
          }
          return { darkest, inked, reddest };
        });
        return { width: bitmap.width, height: bitmap.height, probes };
      },
      [bytes.toString('base64'), boxes] as const,
    ) as Promise<{ width: number; height: number; probes: Probe[] }>;

  it('paints every strike with its ink and opacity at its cell, in a PNG of 952 × 1333 px', async () => {
    const { download } = await withDownload(() =>
      inPage(async (api) => {
        const grid = new api.PageGrid(82, 43);
        const strike = (char: string, color: 'black' | 'red' | 'correction', opacity: number, rot = 0) =>
          ({ char, weight: 0.7, dx: 0, dy: 0, rot, opacity, color }) as const;
        grid.imprint(0, 0, strike('M', 'black', 1));
        grid.imprint(2, 10, strike('Ж', 'black', 1, 3));
        grid.imprint(4, 10, strike('W', 'red', 1));
        grid.imprint(6, 10, strike('M', 'black', 0.3));
        grid.imprint(8, 10, strike('M', 'black', 1));
        grid.imprint(8, 10, strike('M', 'correction', 0.92));
        await api.saveSheetSnapshot({ sheet: grid }, 11.6, 'courier-times');
      }, null),
    );
    expect(download?.suggestedFilename()).toBe('sheet.png');
    const file = await saved(download!);
    const bytes = readFileSync(file);
    expect(bytes.subarray(1, 4).toString()).toBe('PNG');
    expect([bytes.readUInt32BE(16), bytes.readUInt32BE(20)]).toEqual([952, 1333]);
    const cell = (row: number, col: number): [number, number, number, number] => [Math.floor(col * 11.6), row * 31, 12, 31];
    const { probes } = await probe(bytes, [cell(0, 0), cell(1, 0), cell(2, 10), cell(4, 10), cell(6, 10), cell(8, 10)]);
    const [origin, empty, cyrillic, red, faint, corrected] = probes;
    expect(origin!.inked).toBeGreaterThan(20);
    expect(origin!.darkest).toBeLessThan(0x2a + 0x26 + 0x22 + 60);
    expect(empty).toEqual({ darkest: 0xf2 + 0xea + 0xd8, inked: 0, reddest: 0xf2 - 0xea });
    expect(cyrillic!.inked).toBeGreaterThan(20);
    expect(red!.reddest).toBeGreaterThan(60);
    expect(faint!.darkest).toBeGreaterThan(origin!.darkest + 200);
    expect(corrected!.darkest).toBeGreaterThan(origin!.darkest + 300);
  });

  it('gives a blank sheet of paper colour when nothing is typed', async () => {
    const { download } = await withDownload(() =>
      inPage(async (api) => api.saveSheetSnapshot({ sheet: new api.PageGrid(82, 43) }, 11.6, 'anonymous-pro'), null),
    );
    const bytes = readFileSync(await saved(download!));
    const { width, height, probes } = await probe(bytes, [[0, 0, 952, 1333]]);
    expect([width, height, probes[0]!.inked]).toEqual([952, 1333, 0]);
  });
});

describe('PDF', READER_TIME, () => {
  it('numbers every page at its foot, centred, and keeps 38 lines to a page', async () => {
    const base64 = await inPage(async (api) => {
      const { renderPdf } = (await api.loadWriter('export-pdf')) as { renderPdf(d: ExportDocument): Promise<Uint8Array> };
      const blocks = Array.from({ length: 40 }, (_, i) => ({ type: 'paragraph' as const, text: `Paragraph ${i + 1}` }));
      return api.toBase64(await renderPdf({ title: 'T', language: 'en', blocks, filenameStem: 'T', scope: 'sheet' }));
    }, null);
    const file = path.join(out, 'forty.pdf');
    writeFileSync(file, Buffer.from(base64, 'base64'));
    expect((await runReader('pdfinfo', [file])).stdout).toMatch(/Pages:\s+3\n/);
    const pageText = async (n: number) => words((await runReader('pdftotext', ['-f', String(n), '-l', String(n), '-layout', file, '-'])).stdout);
    expect((await pageText(1)).slice(-3)).toEqual(['Paragraph', '19', '1']);
    expect((await pageText(2)).slice(0, 2)).toEqual(['Paragraph', '20']);
    expect(await pageText(3)).toEqual(['Paragraph', '39', 'Paragraph', '40', '3']);
    const bbox = (await runReader('pdftotext', ['-f', '3', '-l', '3', '-bbox', file, '-'])).stdout;
    const number = /<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">3<\/word>/.exec(bbox)!;
    expect((Number(number[1]) + Number(number[2])) / 2).toBeCloseTo(595.2755905511812 / 2, 0);
  });

  it('fails with the font message when Tinos cannot be fetched, and saves nothing', async () => {
    const outcome = await inPage(async (api) => {
      const real = (await api.loadWriter('export-pdf')) as { renderPdf(d: unknown, o: { fontUrl: string }): Promise<Uint8Array> };
      const { env, saved } = api.capturingEnvironment();
      const broken = api.exporting.createExportEnvironment({
        loadWriter: async () => ({ renderPdf: (d: unknown) => real.renderPdf(d, { fontUrl: '/assets/no-such-font.ttf' }) }),
        target: async (...args) => env.saver.saveExportBytes(...args),
      });
      const engine = api.typedGrid(['Typed.']);
      return { result: await api.exporting.exportMachineSheet(broken, null, engine, 'pdf'), saved: saved.length };
    }, null);
    expect(outcome).toEqual({ result: { message: 'Could not load Tinos font for PDF export.' }, saved: 0 });
  });
});

describe('EPUB and DOCX of the fixture book', READER_TIME, () => {
  const made = (format: 'epub' | 'docx') =>
    inPage(async (api, fmt) => {
      const { store, book } = await api.openFixtureBook();
      const { env, saved } = api.capturingEnvironment();
      await api.exporting.exportBook(env, book, store, fmt);
      return api.toBase64(saved[0]!.bytes);
    }, format).then((base64) => Buffer.from(base64, 'base64'));

  it('starts the EPUB with the mimetype entry, stored, holding exactly "application/epub+zip"', async () => {
    const bytes = await made('epub');
    expect(bytes.readUInt32LE(0)).toBe(0x04034b50);
    expect(bytes.readUInt16LE(8)).toBe(0);
    expect(bytes.subarray(30, 30 + bytes.readUInt16LE(26)).toString()).toBe('mimetype');
    expect(bytes.readUInt16LE(28)).toBe(0);
    expect(bytes.subarray(38, 58).toString()).toBe('application/epub+zip');
    expect(bytes.readUInt32LE(18)).toBe(20);
  });

  it('gives the same EPUB twice but for its identifier and time', async () => {
    const read = async (bytes: Buffer) => {
      const zip = await JSZip.loadAsync(bytes);
      const entries: Record<string, string> = {};
      for (const name of Object.keys(zip.files)) entries[name] = await zip.file(name)?.async('string') ?? '/';
      entries['OEBPS/content.opf'] = entries['OEBPS/content.opf']!.replace(/urn:uuid:[0-9a-f-]{36}/, 'ID').replace(/\d{4}-\d\d-\d\dT[\d:]+Z/, 'T');
      return entries;
    };
    const [first, second] = [await read(await made('epub')), await read(await made('epub'))];
    expect(Object.keys(first)).toEqual(['mimetype', 'META-INF/', 'META-INF/container.xml', 'OEBPS/', 'OEBPS/nav.xhtml', 'OEBPS/chapter-1.xhtml', 'OEBPS/chapter-2.xhtml', 'OEBPS/chapter-3.xhtml', 'OEBPS/chapter-4.xhtml', 'OEBPS/content.opf']);
    expect(second).toEqual(first);
  });

  it('sets Times New Roman in all four slots, sizes for both scripts, and keeps the contents indentation', async () => {
    const zip = await JSZip.loadAsync(await made('docx'));
    const xml = await zip.file('word/document.xml')!.async('string');
    const paragraphs = xml.match(/<w:p>.*?<\/w:p>|<w:p .*?<\/w:p>/gs)!;
    const title = paragraphs[0]!;
    expect(title).toContain('<w:pStyle w:val="Title"/>');
    expect(title).toMatch(/<w:spacing w:after="200" w:line="360"\/>|<w:spacing w:line="360" w:after="200"\/>/);
    expect(title).toMatch(/<w:rFonts w:ascii="Times New Roman" w:cs="Times New Roman" w:eastAsia="Times New Roman" w:hAnsi="Times New Roman"\/>/);
    expect(title).toMatch(/<w:sz w:val="28"\/><w:szCs w:val="28"\/>/);
    expect(paragraphs[1]).toMatch(/<w:b\/>.*Contents/s);
    expect(paragraphs[3]).toContain('<w:t xml:space="preserve">    Глава 1. Утро</w:t>');
    expect(paragraphs.filter((p) => p.includes('w:val="Heading1"'))).toHaveLength(2);
    expect(paragraphs.filter((p) => p.includes('w:val="Heading2"'))).toHaveLength(4);
  });
});

describe('sheets and notes through the browser download', READER_TIME, () => {
  it('saves the fixture note as an EPUB that epubcheck accepts, its markup escaped', async () => {
    const { result, download } = await withDownload(() =>
      inPage(async (api, noteId) => {
        const { book } = await api.openFixtureBook();
        return api.exporting.exportNote(api.downloadEnvironment(), book, book.desk.items, noteId, 'epub');
      }, NOTE_ID),
    );
    expect(result.successDownload?.filename).toBe('«Дорога домой» — роман-note-2.epub');
    const file = await saved(download!);
    const run = await runReader('epubcheck', [file]);
    expect(`${run.stdout}${run.stderr}`).toMatch(/No errors or warnings detected/);
    const chapter = await (await JSZip.loadAsync(readFileSync(file))).file('OEBPS/chapter-1.xhtml')!.async('string');
    expect(chapter).toContain('<h1>«Дорога домой» — роман — note-2</h1>');
    expect(chapter).toContain('<p>Позвонить отцу.</p>\n<p>Купить «хлеб» &amp; &lt;молоко&gt;</p>');
  });

  it('saves sheets 1 to 2 of the fixture book, and the sheet in the machine without a book', async () => {
    const { result } = await withDownload(() =>
      inPage(async (api) => {
        const { store, book } = await api.openFixtureBook();
        const ids = book.order.byScene[Object.keys(book.order.byScene)[0]!]!;
        return api.exporting.exportSheets(api.downloadEnvironment(), book, store, ids, 'docx');
      }, null),
    );
    expect(result.successDownload?.filename).toBe('«Дорога домой» — роман-листы-1-2.docx');
    const machine = await withDownload(() =>
      inPage(async (api) => api.exporting.exportMachineSheet(api.downloadEnvironment(), null, api.typedGrid(['Typed.']), 'pdf'), null),
    );
    expect(machine.download?.suggestedFilename()).toBe('Untitled-лист-1.pdf');
    const text = (await runReader('pdftotext', [await saved(machine.download!), '-'])).stdout;
    expect(words(text)).toEqual(['Typed.', '1']);
  });
});
