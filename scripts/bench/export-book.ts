// Exporting a 300-sheet book (about 75,000 words) in headless Chromium:
// 1. first use of each writer module: the time to fetch and evaluate it with its libraries;
// 2. each format (PDF, DOCX, EPUB, TXT, Markdown): the whole export entry point (sheets read,
//    document built, bytes written, handed to the save step), first run and the median of
//    the warm runs, with the file size;
//    and, apart, the parts of it: reading the sheets' text, building the document, and the
//    writer alone;
// 3. peak memory of the page's renderer process while each format is made (resident set,
//    sampled from /proc every 10 ms), and the JavaScript heap after the run.
// Goals: PDF < 3 s, DOCX < 2 s, EPUB < 1 s.
// Run: node scripts/build-ui.mjs && node scripts/bench/run.mjs scripts/bench/export-book.ts [sheets] [warm runs]
import { readdirSync, readFileSync } from 'node:fs';
import { launchChromium, openFixture } from '../../tests/support/browser';
import type { ExportTestApi } from '../../tests/browser/fixtures/export-page';

const SHEETS = Number(process.argv[2] ?? 300);
const WARM_RUNS = Number(process.argv[3] ?? 3);
const FORMATS = ['pdf', 'docx', 'epub', 'txt', 'md'] as const;

/** Processes descended from this one whose command line says they render pages. */
function rendererPids(): number[] {
  const parents = new Map<number, number>();
  const renderers = new Set<number>();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
      if (readFileSync(`/proc/${entry}/cmdline`, 'utf8').includes('--type=renderer')) renderers.add(Number(entry));
    } catch {
      // the process ended while we looked
    }
  }
  const descends = (pid: number): boolean => {
    for (let at = pid, hops = 0; at > 1 && hops < 20; at = parents.get(at) ?? 0, hops++) if (at === process.pid) return true;
    return false;
  };
  return [...renderers].filter(descends);
}

function residentMiB(pid: number): number {
  try {
    const match = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return match ? Number(match[1]) / 1024 : 0;
  } catch {
    return 0;
  }
}

/** Samples the renderers' resident memory while `run` works; returns the run's result and the peak. */
async function withPeakMemory<T>(run: () => Promise<T>): Promise<{ result: T; peakMiB: number }> {
  const pids = rendererPids();
  let peak = 0;
  const timer = setInterval(() => {
    peak = Math.max(peak, pids.reduce((sum, pid) => sum + residentMiB(pid), 0));
  }, 10);
  try {
    return { result: await run(), peakMiB: peak };
  } finally {
    clearInterval(timer);
  }
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

const browser = await launchChromium();
try {
  const { page } = await openFixture(browser, 'tests/browser/fixtures/export-page.ts', 'exportTest');
  const session = await page.context().newCDPSession(page);
  await session.send('HeapProfiler.enable');
  const book = await page.evaluate((sheets) => {
    const api = (window as unknown as { exportTest: ExportTestApi }).exportTest;
    // Words of both alphabets, drawn by a fixed generator so that every run types the same book.
    const vocabulary = (
      'дорога дом окно письмо утро вечер река мост отец Анна сказала медленно будто время ' +
      'road house window letter morning evening river bridge father said slowly though time ' +
      'и в не на что с как она он — « » … ещё когда'
    ).split(' ');
    let seed = 1947;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    let words = 0;
    const started = performance.now();
    const description = { title: 'Бенчмарк', parts: [] as Array<{ title: string; chapters: Array<{ title: string; sheets: string[][] }> }> };
    for (let p = 0; p < 5; p++) {
      const part = { title: `Часть ${p + 1}`, chapters: [] as Array<{ title: string; sheets: string[][] }> };
      for (let c = 0; c < 6; c++) {
        const chapter = { title: `Глава ${p * 6 + c + 1}`, sheets: [] as string[][] };
        for (let s = 0; s < sheets / 30; s++) {
          const lines: string[] = [];
          // 22 lines of up to 62 characters, a paragraph ending every eighth line.
          for (let l = 0; l < 22; l++) {
            let line = '';
            for (;;) {
              const word = vocabulary[Math.floor(next() * vocabulary.length)]!;
              if (line.length + word.length + 1 > (l % 8 === 7 ? 30 : 62)) break;
              line = line ? `${line} ${word}` : word;
              words++;
            }
            lines.push(line);
          }
          chapter.sheets.push(lines);
        }
        part.chapters.push(chapter);
      }
      description.parts.push(part);
    }
    const built = api.bookFromCase(description);
    Object.assign(window, { benchBook: built });
    return { words, typedMs: performance.now() - started };
  }, SHEETS);
  console.log(`book: ${SHEETS} sheets, ${book.words.toLocaleString('en')} words (typed with the engine in ${book.typedMs.toFixed(0)} ms)`);

  const loads = await page.evaluate(async () => {
    const api = (window as unknown as { exportTest: ExportTestApi }).exportTest;
    const times: Record<string, number> = {};
    for (const name of ['export-pdf', 'export-docx', 'export-epub'] as const) {
      const started = performance.now();
      await api.loadWriter(name);
      times[name] = performance.now() - started;
    }
    return times;
  });
  for (const [name, ms] of Object.entries(loads)) console.log(`first use of ${`${name}.js`.padEnd(16)} ${ms.toFixed(0).padStart(6)} ms (module and its libraries)`);

  const parts = await page.evaluate(async () => {
    const api = (window as unknown as { exportTest: ExportTestApi }).exportTest;
    const { book, source } = (window as unknown as { benchBook: ReturnType<ExportTestApi['bookFromCase']> }).benchBook;
    let started = performance.now();
    const sheetTexts = new Map<string, string>();
    for (const id of api.exporting.chapterSheetIds(book)) {
      const record = await source.loadSheet(book.entry.folderName, id);
      sheetTexts.set(id, record ? api.textOfGrid(record.sheet) : '');
    }
    const readMs = performance.now() - started;
    started = performance.now();
    const document = api.exporting.buildExportDocument({ kind: 'bound', loaded: book, sheetTexts });
    const buildMs = performance.now() - started;
    if ('empty' in document) throw new Error(document.empty);
    const render: Record<string, number> = {};
    for (const format of ['pdf', 'docx', 'epub', 'txt', 'md'] as const) {
      started = performance.now();
      await api.exporting.renderExport(document, format, api.loadWriter);
      render[format] = performance.now() - started;
    }
    return { readMs, buildMs, render };
  });
  console.log(`\nreading the sheets' text ${parts.readMs.toFixed(0)} ms, building the document ${parts.buildMs.toFixed(0)} ms`);
  console.log(`writers alone: ${Object.entries(parts.render).map(([f, ms]) => `${f} ${ms.toFixed(0)} ms`).join(', ')}`);

  console.log(`\n${'format'.padEnd(8)}${'first run'.padStart(12)}${`warm median of ${WARM_RUNS}`.padStart(22)}${'file'.padStart(12)}${'peak renderer RSS'.padStart(20)}${'JS heap after'.padStart(16)}`);
  for (const format of FORMATS) {
    const times: number[] = [];
    let size = 0;
    let peak = 0;
    for (let run = 0; run <= WARM_RUNS; run++) {
      await session.send('HeapProfiler.collectGarbage');
      const measured = await withPeakMemory(() =>
        page.evaluate(async (fmt) => {
          const api = (window as unknown as { exportTest: ExportTestApi }).exportTest;
          const { book, source } = (window as unknown as { benchBook: ReturnType<ExportTestApi['bookFromCase']> }).benchBook;
          const { env, saved } = api.capturingEnvironment();
          const started = performance.now();
          const result = await api.exporting.exportBook(env, book, source, fmt);
          const ms = performance.now() - started;
          if (result.message) throw new Error(result.message);
          return { ms, size: saved[0]!.bytes.length };
        }, format),
      );
      times.push(measured.result.ms);
      size = measured.result.size;
      peak = Math.max(peak, measured.peakMiB);
    }
    const heap = (await session.send('Runtime.getHeapUsage')) as { usedSize: number };
    console.log(
      `${format.padEnd(8)}${`${times[0]!.toFixed(0)} ms`.padStart(12)}${`${median(times.slice(1)).toFixed(0)} ms`.padStart(22)}` +
        `${`${(size / 1024).toFixed(0)} KiB`.padStart(12)}${`${peak.toFixed(0)} MiB`.padStart(20)}${`${(heap.usedSize / 1048576).toFixed(0)} MiB`.padStart(16)}`,
    );
  }
} finally {
  await browser.close();
}
