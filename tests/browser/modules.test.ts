// The export libraries are split into modules that share one pako; these checks load the
// built modules the way the page does and make each library do real work, so a broken
// split (a missing shared module, a library that kept a private require) fails here.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium, openPage } from '../support/browser';

// Page scripts are passed as text: the test runner rewrites dynamic import() in functions.
const inPage = <T>(body: string): Promise<T> => page.evaluate(`(async () => { ${body} })()`) as Promise<T>;

let browser: Browser;
let page: Page;
const failedRequests: string[] = [];

beforeAll(async () => {
  browser = await launchChromium();
  ({ page } = await openPage(browser, '/'));
  page.on('requestfailed', (r) => failedRequests.push(r.url()));
});
afterAll(async () => {
  await browser?.close();
});

describe('built modules', () => {
  it('loads no export library before the first export', async () => {
    // The loader starts the main script by a dynamic import, which the load event does not wait for.
    await page.waitForFunction(() => performance.getEntriesByType('resource').some((e) => e.name.endsWith('/assets/main.js')));
    const scripts = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname).filter((p) => p.endsWith('.js')));
    expect(scripts).toEqual(expect.arrayContaining(['/assets/loader.js', '/assets/main.js']));
    // The writers and their libraries wait for the first export (the structure view's
    // drag library is the interface's own and may come with the main script).
    const exportModules = ['export-pdf', 'export-docx', 'export-epub', 'pdf-lib', 'fontkit', 'docx', 'jszip', 'pako'].map((name) => `/assets/${name}.js`);
    expect(scripts.filter((script) => exportModules.includes(script))).toEqual([]);
  });

  it('PDF module embeds the Tinos font and saves a document', async () => {
    const result = await inPage<{ head: string; size: number }>(`
      const m = await import('/assets/export-pdf.js');
      const doc = await m.PDFDocument.create();
      doc.registerFontkit(m.fontkit);
      const bytes = new Uint8Array(await (await fetch('/assets/Tinos-Regular.ttf')).arrayBuffer());
      const font = await doc.embedFont(bytes, { subset: true });
      const pageA4 = doc.addPage(m.PageSizes.A4);
      pageA4.drawText('Рукопись: folioloom', { x: 72, y: 700, size: 12, font });
      const pdf = await doc.save();
      return { head: String.fromCharCode(...pdf.slice(0, 5)), size: pdf.length };
    `);
    expect(result.head).toBe('%PDF-');
    expect(result.size).toBeGreaterThan(1000);
  });

  it('EPUB module zips and unzips through the shared pako', async () => {
    const text = await inPage<string>(`
      const { JSZip } = await import('/assets/export-epub.js');
      const zip = new JSZip();
      zip.file('mimetype', 'application/epub+zip', { compression: 'STORE' });
      zip.file('text.xhtml', 'Глава первая. '.repeat(200));
      const blob = await zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE', compressionOptions: { level: 9 } });
      const back = await JSZip.loadAsync(blob);
      return (await back.file('text.xhtml').async('string')).slice(0, 13);
    `);
    expect(text).toBe('Глава первая.');
  });

  it('DOCX module packs a document', async () => {
    const head = await inPage<number[]>(`
      const m = await import('/assets/export-docx.js');
      const doc = new m.Document({ sections: [{ children: [new m.Paragraph({ children: [new m.TextRun('Chapter One')] })] }] });
      const blob = await m.Packer.toBlob(doc);
      return Array.from(new Uint8Array(await blob.arrayBuffer()).slice(0, 2));
    `);
    expect(head).toEqual([0x50, 0x4b]);
  });

  it('every request of the page succeeded', () => {
    expect(failedRequests).toEqual([]);
  });
});
