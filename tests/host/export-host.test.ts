// The fixture book exported inside the real host window (WebKitGTK): writer modules
// served from the embedded asset table, the book filed through the workspace commands,
// and the bytes written by the host's file-access service to the path picked in its
// save dialog. The same readers as in the browser suite judge the files.
import { existsSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { build } from 'esbuild';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { repoRoot, hostBinary, newSession, startDriver, type Driver, type Session, removeTempFolder } from './webdriver';
import { FIXTURE_TITLE } from '../browser/fixtures/export-book';
import { requireReader } from '../browser/fixtures/readers';
import { bookWordsOf, docxToPdf, expectDocxWords, expectGolden, expectNoHeadingAtFoot, expectValidEpub, expectValidPdf, pdfPages } from '../browser/fixtures/reader-checks';

// The readers start a JVM or LibreOffice: on a busy machine one check can take minutes.
const READER_TIME = { timeout: 600_000 };

const FORMATS = ['pdf', 'docx', 'epub', 'txt', 'md'] as const;

describe('exports in the host window', READER_TIME, () => {
  const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-host-export-'));
  const dataHome = path.join(temp, 'data');
  const workspace = path.join(temp, 'workspace');
  const dataDir = path.join(dataHome, 'app.folioloom.desktop');
  let driver: Driver | undefined;
  let session: Session;
  let outcome: { results: Record<string, unknown>; asked: string[] };
  const picked = (format: string) => path.join(dataDir, `picked.${format}`);

  beforeAll(async () => {
    if (!process.env.DISPLAY) throw new Error('DISPLAY is not set: run the host suite under `xvfb-run -a` (scripts/test.sh does)');
    if (!existsSync(hostBinary)) throw new Error(`${hostBinary} is missing: build the host first (scripts/setup.sh)`);
    for (const reader of ['epubcheck', 'qpdf', 'pdffonts', 'pdftotext', 'soffice']) requireReader(reader);
    const bundled = await build({
      entryPoints: [path.join(repoRoot, 'tests/host/fixtures/export-window.ts')],
      bundle: true,
      format: 'iife',
      target: 'es2022',
      write: false,
      logLevel: 'silent',
    });
    driver = await startDriver({ env: { FOLIOLOOM_CI: '1', FOLIOLOOM_CI_WORKSPACE: workspace, XDG_DATA_HOME: dataHome } });
    session = await newSession(driver);
    await session.waitForDocument();
    await session.executeSync(bundled.outputFiles[0]!.text);
    const answers: Record<string, string | null> = {};
    for (const format of FORMATS) answers[`${FIXTURE_TITLE}.${format}`] = picked(format);
    const filing = await session.executeAsync<string | null>(
      `const [root, done] = arguments; window.exportHost.fileBook(root).then(() => done(null), (e) => done(String(e && e.stack || e)));`,
      workspace,
    );
    if (filing !== null) throw new Error(`the fixture book could not be filed in the window: ${filing}`);
    outcome = { results: {}, asked: [] };
    for (const format of FORMATS) {
      const one = await exportInWindow(answers, format);
      Object.assign(outcome.results, one.results);
      outcome.asked.push(...one.asked);
    }
  });

  const exportInWindow = (answers: Record<string, string | null>, format: string) =>
    session.executeAsync<{ results: Record<string, unknown>; asked: string[] }>(
      `const [answers, format, done] = arguments;
       window.exportHost.exportFixture(answers, [format]).then(done, (e) => done({ results: { [format]: String(e && e.stack || e) }, asked: [] }));`,
      answers,
      format,
    );

  afterAll(async () => {
    await session?.executeSync('window.exportHost.closeBook()').catch(() => {});
    await session?.delete().catch(() => {});
    await driver?.stop();
    await removeTempFolder(temp);
  });

  it('offers each file under the book title with its format filter, and reports plain success', () => {
    expect(outcome.asked).toEqual([
      `${FIXTURE_TITLE}.pdf [[{"name":"PDF","extensions":["pdf"]}]]`,
      `${FIXTURE_TITLE}.docx [[{"name":"Word","extensions":["docx"]}]]`,
      `${FIXTURE_TITLE}.epub [[{"name":"EPUB","extensions":["epub"]}]]`,
      `${FIXTURE_TITLE}.txt [[{"name":"Text","extensions":["txt"]}]]`,
      `${FIXTURE_TITLE}.md [[{"name":"Markdown","extensions":["md"]}]]`,
    ]);
    expect(outcome.results).toEqual({ pdf: {}, docx: {}, epub: {}, txt: {}, md: {} });
  });

  it('writes plain text and Markdown identical to the browser golden files', () => {
    expectGolden(picked('txt'), 'book.txt');
    expectGolden(picked('md'), 'book.md');
  });

  it('writes an EPUB that epubcheck accepts', async () => {
    await expectValidEpub(picked('epub'));
  });

  it('writes a PDF that qpdf accepts, with Tinos as a subset, every word in order and no heading at a page foot', async () => {
    await expectValidPdf(picked('pdf'), bookWordsOf(picked('txt')));
    expectNoHeadingAtFoot(await pdfPages(picked('pdf')));
  });

  it('writes a DOCX that LibreOffice lays out with every word in order and no heading at a page foot', async () => {
    const [rendered] = await docxToPdf([picked('docx')], path.join(temp, 'libreoffice'));
    await expectDocxWords(rendered!, bookWordsOf(picked('txt')));
    expectNoHeadingAtFoot(await pdfPages(rendered!));
  });

  it('writes nothing and says "Save cancelled." when the dialog is dismissed', async () => {
    const cancelled = await exportInWindow({}, 'txt');
    expect(cancelled.results).toEqual({ txt: { message: 'Save cancelled.' } });
  });
});
