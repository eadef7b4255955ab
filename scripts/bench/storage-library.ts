// What the library store costs on real files through the host's own command code
// (build/ws-runner), in a library of 20 books of 1,000 sheets: opening a book as the book
// screen needs it, listing the library for the home screen, the first search through all
// books and a later one, building the books' missing sheet summaries in the background
// (what the program does while the library shows) and the first search after it, saving
// one changed sheet with the mirror as the operations log grows, and one tracked write at
// several log lengths.
// Options: --sheet-lines N (typed lines per sheet, default 10), --books N, --runs N,
// --compare DIR (also runs this benchmark against the sources of another checkout, for
// example an export of main, and prints both side by side), --json (figures as JSON).
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync } from 'node:fs';
import { mkdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import type { OpenBook } from '../../ui/model/index';
import { newId } from '../../ui/model/index';
import { DataFiles, HostCommandBackend, LibraryStore, trackedWrite } from '../../ui/storage/index';
import { layOutLibrary, librarySheet } from './library-fixture';
import { makeTempDir, removeTempDir, startWsRunner } from '../../ui/storage/test-support/ws-runner';

const repo = process.env.FOLIOLOOM_REPO ?? process.cwd();
process.env.FOLIOLOOM_WS_RUNNER ??= path.join(repo, 'build', 'ws-runner');

function option(name: string, fallback: number): number {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 ? Number(process.argv[at + 1]) : fallback;
}
function textOption(name: string): string | null {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 ? (process.argv[at + 1] ?? null) : null;
}

const SHEETS = 1000;
const BOOKS = option('books', 20);
const SHEET_LINES = option('sheet-lines', 10);
const RUNS = option('runs', 5);
const AS_JSON = process.argv.includes('--json');

interface Figure {
  name: string;
  median: number;
  floor: number;
  runs: number;
}

const figures: Figure[] = [];

function summarise(name: string, times: number[]): void {
  const sorted = [...times].sort((a, b) => a - b);
  const figure = { name, median: sorted[Math.floor((sorted.length - 1) / 2)]!, floor: sorted[0]!, runs: sorted.length };
  figures.push(figure);
  if (!AS_JSON) console.log(`${name.padEnd(58)} median ${figure.median.toFixed(1).padStart(9)} ms   floor ${figure.floor.toFixed(1).padStart(9)} ms   (${figure.runs} runs)`);
}

async function timed(runs: number, work: (i: number) => Promise<unknown>, before?: (i: number) => Promise<unknown>): Promise<number[]> {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    await before?.(i);
    const start = performance.now();
    await work(i);
    times.push(performance.now() - start);
  }
  return times;
}

/** Lays a library out on disk directly: the set-up is not what is measured. */
function buildLibrary(root: string): Promise<string[]> {
  return layOutLibrary(root, { books: BOOKS, sheets: SHEETS, sheetLines: SHEET_LINES });
}

/** What the book screen needs of a book: its records and the text and facts of its sheets (all records where the store has no lighter way). */
async function openForBookScreen(store: LibraryStore, bookId: string): Promise<OpenBook> {
  const open = (await store.loadBook(bookId))!;
  const lighter = store as unknown as { loadSheetFacts?: (folder: string, order: OpenBook['order']) => Promise<unknown[]> };
  if (lighter.loadSheetFacts) await lighter.loadSheetFacts(open.book.folderName, open.order);
  else await store.loadAllSheets(open.book.folderName, open.order);
  return open;
}

async function writeLog(root: string, folder: string, lines: number): Promise<void> {
  const history = path.join(root, folder, '.clattern', 'history');
  await mkdir(history, { recursive: true });
  const line = JSON.stringify({ at: Date.now(), kind: 'sheet', path: `${folder}/.clattern/sheets/${newId()}.json`, sha256: 'f'.repeat(64) });
  await writeFile(path.join(history, 'ops.jsonl'), (line + '\n').repeat(lines));
}

async function measure(): Promise<void> {
  const runner = startWsRunner({ recordCalls: false });
  const root = await makeTempDir('folioloom-bench-');
  try {
    if (!AS_JSON) console.log(`library: ${BOOKS} books of ${SHEETS} sheets, ${SHEET_LINES} typed lines per sheet`);
    const bookIds = await buildLibrary(root);
    const backend = new HostCommandBackend(root, runner.invoke);
    const quiet = { focusTarget: null };
    const errors: unknown[] = [];
    const fresh = () => LibraryStore.openWith(backend, (error) => errors.push(error), quiet);

    summarise('first search ever, through all books (no hit)', await timed(1, async () => (await fresh()).search('no such words')));
    summarise('open a 1,000-sheet book for its book screen', await timed(RUNS, async () => openForBookScreen(await fresh(), bookIds[1]!)));
    summarise(`list the library for home (${BOOKS} books)`, await timed(RUNS, async () => (await fresh()).listForHome()));
    summarise('first search of a run, through all books (no hit)', await timed(Math.min(RUNS, 2), async () => (await fresh()).search('still no such words')));
    const searching = await fresh();
    await searching.search('warming up');
    summarise('later search, through all books (no hit)', await timed(RUNS, (i) => searching.search(`nothing like this ${i}`)));
    summarise('later search with 40 hits in the first book', await timed(RUNS, () => searching.search('fox')));
    // What the program does in the background while the library shows, for a library whose books have no summary.
    const summaries = () => Promise.all(bookIds.map((_id, b) => rm(path.join(root, `Book ${b + 1}`, '.clattern', DataFiles.sheetSummary), { force: true })));
    await summaries();
    summarise('summaries built in the background for every book (none on disk)', await timed(1, async () => (await fresh()).buildMissingSummaries(() => true)));
    summarise('first search of a run after that (no hit)', await timed(1, async () => (await fresh()).search('none after building')));

    for (const logged of [0, 40_000]) {
      const folder = `Book ${logged === 0 ? 3 : 4}`;
      await writeLog(root, folder, logged);
      const store = await fresh();
      const open = await openForBookScreen(store, bookIds[logged === 0 ? 2 : 3]!);
      store.watch({ bookToSave: () => open });
      // the first save of a run writes the whole mirror; the figure is for the saves after it
      store.markDirty();
      await store.flush();
      summarise(
        `save one changed sheet with mirror, ${logged.toLocaleString('en')} log lines`,
        await timed(RUNS, async (i) => {
          await store.saveSheet(folder, librarySheet(open.order.unsorted[i]!, `changed ${i}`));
          store.markDirty();
          await store.flush();
        }),
      );
      store.close();
    }

    for (const logged of [0, 40_000]) {
      const folder = `Log ${logged}`;
      await writeLog(root, folder, logged);
      summarise(`trackedWrite after ${logged.toLocaleString('en')} logged operations`, await timed(RUNS * 4, (i) => trackedWrite(backend, folder, `${folder}/.clattern/order.json`, `{"n":${i}}`, 'json')));
    }
    if (errors.length > 0 && !AS_JSON) console.log('reported during the run:', errors);
  } finally {
    await runner.close();
    await removeTempDir(root);
  }
}

/** Runs this benchmark in another checkout and returns its figures. */
function figuresOf(tree: string): Figure[] {
  const here = path.join(repo, 'scripts', 'bench', 'storage-library.ts');
  mkdirSync(path.join(tree, 'scripts', 'bench'), { recursive: true });
  copyFileSync(here, path.join(tree, 'scripts', 'bench', 'storage-library.ts'));
  copyFileSync(path.join(repo, 'scripts', 'bench', 'library-fixture.ts'), path.join(tree, 'scripts', 'bench', 'library-fixture.ts'));
  const args = process.argv.slice(2).filter((arg, i, all) => arg !== '--compare' && all[i - 1] !== '--compare');
  const result = spawnSync(process.execPath, ['scripts/bench/run.mjs', 'scripts/bench/storage-library.ts', ...args, '--json'], {
    cwd: tree,
    encoding: 'utf8',
    env: { ...process.env, FOLIOLOOM_REPO: tree, FOLIOLOOM_WS_RUNNER: process.env.FOLIOLOOM_WS_RUNNER },
    maxBuffer: 1 << 24,
  });
  if (result.status !== 0) throw new Error(`the benchmark failed in ${tree}: ${result.stderr}`);
  return JSON.parse(result.stdout.trim().split('\n').at(-1)!) as Figure[];
}

const compare = textOption('compare');
if (compare) {
  console.log(`before: ${compare}`);
  const before = figuresOf(compare);
  console.log(`after: ${repo}`);
  await measure();
  console.log(`\n${'figure'.padEnd(58)} ${'before median'.padStart(14)} ${'after median'.padStart(14)} ${'after floor'.padStart(12)}`);
  for (const after of figures) {
    const then = before.find((figure) => figure.name === after.name);
    console.log(`${after.name.padEnd(58)} ${(then ? `${then.median.toFixed(1)} ms` : '-').padStart(14)} ${`${after.median.toFixed(1)} ms`.padStart(14)} ${`${after.floor.toFixed(1)} ms`.padStart(12)}`);
  }
} else {
  await measure();
  if (AS_JSON) console.log(JSON.stringify(figures));
}
