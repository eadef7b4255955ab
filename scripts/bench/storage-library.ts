// What the library store costs on real files through the host's own command code
// (build/ws-runner): opening a book of 1,000 sheets, one automatic save with its mirror
// (also as the application makes it, with the book's statistics), one search across a
// library of 20 such books (the first, and again once the store knows the sheets), and
// one tracked write as the operations log grows.
// Options: --sheet-lines N (typed lines per sheet, default 10), --books N.
import { link, mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import type { OpenBook, SheetRecord } from '../../ui/books/model/index';
import { newBookRecord, newId } from '../../ui/books/model/index';
import { encodeRecord, HostCommandBackend, LibraryStore, paginateText, trackedWrite } from '../../ui/storage/index';
import { persistOpenBook } from '../../ui/storage/test-support/persist';
import { makeTempDir, removeTempDir, startWsRunner } from '../../ui/storage/test-support/ws-runner';

const repo = process.env.FOLIOLOOM_REPO ?? process.cwd();
process.env.FOLIOLOOM_WS_RUNNER ??= path.join(repo, 'build', 'ws-runner');

function option(name: string, fallback: number): number {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 ? Number(process.argv[at + 1]) : fallback;
}

const SHEETS = 1000;
const BOOKS = option('books', 20);
const SHEET_LINES = option('sheet-lines', 10);
const LINE = 'The quick brown fox jumps over the lazy dog and keeps running';

function summarise(name: string, times: number[], note = ''): void {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  console.log(`${name.padEnd(44)} median ${at(0.5).toFixed(1).padStart(9)} ms   p99 ${at(0.99).toFixed(1).padStart(9)} ms   (${sorted.length} runs)${note}`);
}

async function timed(runs: number, work: (i: number) => Promise<unknown>): Promise<number[]> {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await work(i);
    times.push(performance.now() - start);
  }
  return times;
}

function sheetRecord(id: string, text: string): SheetRecord {
  const now = Date.now();
  return { id, createdAt: now, completedAt: now, sheet: paginateText(text)[0]!.toJSON() as unknown as SheetRecord['sheet'], machine: null, sceneId: null, variantOf: null, ejectedAt: now, stackId: null };
}

/** Lays a library out on disk directly: the set-up is not what is measured. */
async function buildLibrary(root: string): Promise<string[]> {
  const ids = Array.from({ length: SHEETS }, () => newId());
  const text = Array.from({ length: SHEET_LINES }, () => LINE).join('\n');
  const firstSheets = path.join(root, 'Book 1', '.clattern', 'sheets');
  await mkdir(firstSheets, { recursive: true });
  for (const [i, id] of ids.entries()) await writeFile(path.join(firstSheets, `${id}.json`), encodeRecord(sheetRecord(id, `${i} ${text}`)));
  const index = { format: 5, books: [] as { id: string; folderName: string; lastOpened: number }[], lastBookId: null };
  const bookIds: string[] = [];
  for (let b = 1; b <= BOOKS; b++) {
    const folder = `Book ${b}`;
    const data = path.join(root, folder, '.clattern');
    if (b > 1) {
      await mkdir(path.join(data, 'sheets'), { recursive: true });
      // the same sheets in every book, hard-linked: equal reading cost, a twentieth of the disk
      for (const id of ids) await link(path.join(firstSheets, `${id}.json`), path.join(data, 'sheets', `${id}.json`));
    }
    const book = newBookRecord(folder, folder);
    await writeFile(path.join(data, 'project.json'), encodeRecord(book));
    await writeFile(path.join(data, 'structure.json'), '[]');
    await writeFile(path.join(data, 'order.json'), encodeRecord({ byScene: {}, unsorted: ids }));
    await writeFile(path.join(data, 'desk.json'), encodeRecord({ items: [], links: [] }));
    await writeFile(path.join(data, 'journal.json'), encodeRecord({ entries: [] }));
    index.books.push({ id: book.id, folderName: folder, lastOpened: Date.now() });
    bookIds.push(book.id);
  }
  await writeFile(path.join(root, 'library.json'), encodeRecord(index));
  return bookIds;
}

async function main(): Promise<void> {
  const runner = startWsRunner({ recordCalls: false });
  const root = await makeTempDir('folioloom-bench-');
  try {
    console.log(`library: ${BOOKS} books of ${SHEETS} sheets, ${SHEET_LINES} typed lines per sheet`);
    const bookIds = await buildLibrary(root);
    const backend = new HostCommandBackend(root, runner.invoke);
    const quiet = { focusTarget: null };
    const errors: unknown[] = [];
    const store = await LibraryStore.openWith(backend, (error) => errors.push(error), quiet);

    summarise('first mirror write of a new book', await timed(1, () => store.writeMirrors('Book 1')));

    let open: OpenBook | null = null;
    summarise(
      'open a book with all its sheets',
      await timed(5, async () => {
        const fresh = await LibraryStore.openWith(backend, (error) => errors.push(error), quiet);
        open = await fresh.loadBook(bookIds[0]!);
        await fresh.loadAllSheets('Book 1', open!.order);
      }),
    );

    let withStatistics = false;
    store.watch(() => persistOpenBook(store, open!, { withStatistics }));
    const opened = (await store.loadBook(bookIds[0]!))!;
    // the application refreshes the statistics of every book it opens
    await store.refreshBookStats(opened.book, opened.order);
    open = opened;
    summarise(
      'automatic save with mirror (one sheet changed)',
      await timed(5, async (i) => {
        await store.saveSheet('Book 1', sheetRecord(opened.order.unsorted[i]!, `changed ${i}`));
        store.markDirty();
        await store.flush();
      }),
    );
    withStatistics = true;
    summarise(
      'automatic save with statistics and mirror',
      await timed(5, async (i) => {
        await store.saveSheet('Book 1', sheetRecord(opened.order.unsorted[10 + i]!, `changed again ${i}`));
        store.markDirty();
        await store.flush();
      }),
    );
    store.close();

    summarise(
      'search with 40 hits in the first book',
      await timed(3, async () => {
        const hits = await store.search('fox');
        if (hits.length !== 40) throw new Error(`expected 40 hits, got ${hits.length}`);
      }),
    );
    summarise(
      `search through all ${BOOKS} books, no hit`,
      await timed(2, async () => {
        const hits = await store.search('no such words');
        if (hits.length !== 0) throw new Error(`expected no hits, got ${hits.length}`);
      }),
    );
    summarise(
      `search through all ${BOOKS} books again, no hit`,
      await timed(3, async () => {
        const hits = await store.search('still no such words');
        if (hits.length !== 0) throw new Error(`expected no hits, got ${hits.length}`);
      }),
    );

    for (const logged of [0, 10_000, 40_000]) {
      const folder = `Log ${logged}`;
      const data = path.join(root, folder, '.clattern', 'history');
      await mkdir(data, { recursive: true });
      const line = JSON.stringify({ at: Date.now(), kind: 'sheet', path: `${folder}/.clattern/sheets/${newId()}.json`, sha256: 'f'.repeat(64) });
      await writeFile(path.join(data, 'ops.jsonl'), (line + '\n').repeat(logged));
      const files: Record<string, string> = {};
      for (let i = 0; i < SHEETS; i++) files[`${folder}/.clattern/sheets/${newId()}.json`] = 'f'.repeat(64);
      await writeFile(path.join(root, folder, '.clattern', 'checksums.json'), encodeRecord({ updatedAt: 1, files }));
      summarise(
        `trackedWrite after ${logged.toLocaleString('en')} logged operations`,
        await timed(30, (i) => trackedWrite(backend, folder, `${folder}/.clattern/order.json`, `{"n":${i}}`, 'json')),
      );
    }
    if (errors.length > 0) console.log('reported during the run:', errors);
  } finally {
    await runner.close();
    await removeTempDir(root);
  }
}

await main();
