// What the book screen's own storage work costs on real files through the host's command
// code (build/ws-runner), in a book of 1,000 filed sheets with 100 more lying only on
// the desk: the stack lookup rebuilt before every render of the book screen, and one
// glue, unstack and cut each (every run on fresh sheets).
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { newBookRecord, newId, newPaper, type SheetRecord } from '../../ui/model/index';
import { encodeRecord, HostCommandBackend, LibraryStore, paginateText } from '../../ui/storage/index';
import { makeTempDir, removeTempDir, startWsRunner } from '../../ui/storage/test-support/ws-runner';
import { buildStackLookup, cutSheets, glueSheets, unstackSheets, type BookActionContext } from '../../ui/app/book-actions/index';

const repo = process.env.FOLIOLOOM_REPO ?? process.cwd();
process.env.FOLIOLOOM_WS_RUNNER ??= path.join(repo, 'build', 'ws-runner');

const FILED = 1000;
const ON_DESK = 100;
const RUNS = 5;
const LINE = 'The quick brown fox jumps over the lazy dog and keeps running';

function summarise(name: string, times: number[]): void {
  const sorted = [...times].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)]!;
  console.log(`${name.padEnd(48)} median ${median.toFixed(1).padStart(8)} ms   max ${sorted[sorted.length - 1]!.toFixed(1).padStart(8)} ms   (${sorted.length} runs)`);
}

function sheetRecord(id: string, text: string, stackId: string | null): SheetRecord {
  const now = Date.now();
  return { id, createdAt: now, completedAt: now, sheet: paginateText(text)[0]!.toJSON() as unknown as SheetRecord['sheet'], machine: null, sceneId: null, variantOf: null, ejectedAt: now, stackId };
}

async function main(): Promise<void> {
  const runner = startWsRunner({ recordCalls: false });
  const root = await makeTempDir('folioloom-bench-actions-');
  try {
    const folder = 'Book';
    const data = path.join(root, folder, '.clattern');
    await mkdir(path.join(data, 'sheets'), { recursive: true });
    const filed = Array.from({ length: FILED }, () => newId());
    const deskOnly = Array.from({ length: ON_DESK }, () => newId());
    const text = Array.from({ length: 10 }, () => LINE).join('\n');
    // Stacks of four among the filed sheets, loose sheets on the desk.
    for (const [i, id] of filed.entries()) await writeFile(path.join(data, 'sheets', `${id}.json`), encodeRecord(sheetRecord(id, `${i} ${text}`, `stack-${Math.floor(i / 4)}`)));
    for (const id of deskOnly) await writeFile(path.join(data, 'sheets', `${id}.json`), encodeRecord(sheetRecord(id, text, null)));
    const book = newBookRecord(folder, 'Bench');
    await writeFile(path.join(data, 'project.json'), encodeRecord(book));
    await writeFile(path.join(data, 'structure.json'), '[]');
    await writeFile(path.join(data, 'order.json'), encodeRecord({ byScene: {}, unsorted: filed }));
    await writeFile(path.join(data, 'desk.json'), encodeRecord({ items: deskOnly.map((id, i) => newPaper((i % 10) * 141, Math.floor(i / 10) * 192, id)), links: [] }));
    await writeFile(path.join(data, 'journal.json'), encodeRecord({ entries: [] }));
    await writeFile(path.join(root, 'library.json'), encodeRecord({ format: 5, books: [{ id: book.id, folderName: folder, lastOpened: Date.now() }], lastBookId: null }));

    const store = await LibraryStore.openWith(new HostCommandBackend(root, runner.invoke), (error) => console.error('store error:', error), { focusTarget: null });
    const open = (await store.loadBook(book.id))!;
    const ctx: BookActionContext = { store, book: open, lookup: new Map() };

    const lookupTimes: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      const start = performance.now();
      ctx.lookup = await buildStackLookup(store, open);
      lookupTimes.push(performance.now() - start);
    }
    summarise(`stack lookup, ${FILED} filed + ${ON_DESK} desk sheets`, lookupTimes);

    const glue: number[] = [];
    const unstack: number[] = [];
    const cut: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      const [a, b] = [deskOnly[2 * i]!, deskOnly[2 * i + 1]!];
      let start = performance.now();
      await glueSheets(ctx, [a], [b]);
      glue.push(performance.now() - start);
      start = performance.now();
      await unstackSheets(ctx, ctx.lookup.get(b)!, [b, a]);
      unstack.push(performance.now() - start);
      start = performance.now();
      await cutSheets(ctx, [filed[4 * i]!], 'Unsorted');
      cut.push(performance.now() - start);
    }
    summarise('glue two desk papers (filed into Unsorted)', glue);
    summarise('unstack them on the desk', unstack);
    summarise('cut one sheet of a filed stack', cut);
    store.close();
  } finally {
    await runner.close();
    await removeTempDir(root);
  }
}

await main();
