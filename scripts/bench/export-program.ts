// The real program exporting a long book as a writer does it: a library of one book of
// 1,000 typed sheets in ten chapters laid out on disk, opened in the real window, read in
// its Bound view and saved from that view's "Save" menu as PDF, DOCX and EPUB (the save
// dialog answered through the automation answer file). For each format, twice in the same
// session: the time from the press on "Save" to the file written and the menu closed, and
// the resident memory of the window's web process before and at its peak meanwhile.
// Unlike export-book.ts, whose page holds the whole book as the engine typed it, this is the
// program's own footprint with the book open.
//
// Run: xvfb-run -a -s '-screen 0 1600x1000x24' node scripts/bench/run.mjs scripts/bench/export-program.ts [sheets, default 1000]
import { existsSync, mkdirSync, mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startApp, toSpace, waitFor } from '../../tests/host/app-support';
import { removeTempFolder } from '../../tests/host/webdriver';
import { processTree, residentMiB, withPeakMemory } from './host-process';
import { layOutLibrary } from './library-fixture';

const SHEETS = Number(process.argv.slice(2).find((arg) => /^\d+$/.test(arg)) ?? 1000);
const FORMATS = [
  { format: 'pdf', label: 'PDF' },
  { format: 'docx', label: 'DOCX' },
  { format: 'epub', label: 'EPUB' },
] as const;
const RUNS = 2;

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-export-program-'));
const workspace = path.join(temp, 'workspace');
const answerFile = path.join(temp, 'dialog-answer');
mkdirSync(workspace);
await layOutLibrary(workspace, { books: 1, sheets: SHEETS, sheetLines: 20, chapters: 10, summaries: true });
writeFileSync(answerFile, '');

const app = await startApp({ dataHome: path.join(temp, 'data'), workspace, env: { FOLIOLOOM_CI_DIALOG_ANSWER: answerFile } });
try {
  const { session } = app;
  const webProcesses = () => processTree(app.pid).filter((pid) => pid !== app.pid && /WebKitWebProces/.test(processName(pid)));
  const rss = () => webProcesses().reduce((sum, pid) => sum + residentMiB(pid), 0);
  await waitFor(session, "return !!document.querySelector('.lib-folder')");
  await session.executeSync("document.querySelector('.lib-folder').click()");
  await waitFor(session, "return !!document.querySelector('.book-top__title')", undefined, 60_000);
  await toSpace(session, 'bound', '.bound-view');
  await waitFor(session, "return !!document.querySelector('.bound-view .bound-page')", undefined, 60_000);
  console.log(`${SHEETS} sheets in 10 chapters; the web process with the book open in Bound: ${rss().toFixed(0)} MiB`);
  console.log(`${'format'.padEnd(8)}${'run'.padStart(5)}${'save → written'.padStart(18)}${'file'.padStart(12)}${'before'.padStart(10)}${'peak'.padStart(10)}`);
  for (const { format, label } of FORMATS) {
    for (let run = 1; run <= RUNS; run++) {
      const target = path.join(temp, `out-${run}.${format}`);
      writeFileSync(answerFile, target);
      const before = rss();
      const measured = await withPeakMemory(webProcesses(), async () => {
        await session.executeSync("document.querySelector('.bound-save').click()");
        await waitFor(session, "return !!document.querySelector('.save-menu .save-action')");
        await session.executeSync(
          `[...document.querySelectorAll('.save-menu .save-option')].find((o) => o.textContent.trim() === ${JSON.stringify(label)}).click();`,
        );
        const started = Date.now();
        await session.executeSync("document.querySelector('.save-menu .save-action').click()");
        // a plain success closes the menu; a failure stays in it, told
        await waitFor(session, "return !document.querySelector('.save-menu') || !document.querySelector('.save-menu .save-message').hidden", undefined, 120_000);
        const told = await session.executeSync<string | null>("return document.querySelector('.save-menu .save-message')?.textContent ?? null");
        if (told !== null) throw new Error(`the save menu said: ${told}`);
        return Date.now() - started;
      });
      if (!existsSync(target)) throw new Error(`${target} was not written`);
      console.log(
        `${format.padEnd(8)}${String(run).padStart(5)}${`${measured.result} ms`.padStart(18)}${`${(statSync(target).size / 1024).toFixed(0)} KiB`.padStart(12)}` +
          `${`${before.toFixed(0)} MiB`.padStart(10)}${`${measured.peakMiB.toFixed(0)} MiB`.padStart(10)}`,
      );
    }
  }
} finally {
  await app.stop();
  await removeTempFolder(temp);
}

function processName(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8');
  } catch {
    return '';
  }
}
