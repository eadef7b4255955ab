// Where the time goes when a book of 1,000 typed sheets is opened, step by step as the
// controller takes them, on real files through the host's own command code (build/ws-runner):
// loading the book, refreshing its statistics, reading its removed items, and building the
// stack lookup the book screen draws its cards with.
import path from 'node:path';
import { buildStackLookup } from '../../ui/app/book-actions/index';
import { HostCommandBackend, LibraryStore } from '../../ui/storage/index';
import { makeTempDir, removeTempDir, startWsRunner } from '../../ui/storage/test-support/ws-runner';
import { layOutLibrary } from './library-fixture';

const repo = process.env.FOLIOLOOM_REPO ?? process.cwd();
process.env.FOLIOLOOM_WS_RUNNER ??= path.join(repo, 'build', 'ws-runner');

const runner = startWsRunner({ recordCalls: false });
const root = await makeTempDir('folioloom-open-');
try {
  const [bookId] = await layOutLibrary(root, { books: 1, sheets: 1000, sheetLines: 10 });
  for (let run = 0; run < 3; run++) {
    const store = await LibraryStore.openWith(new HostCommandBackend(root, runner.invoke), () => undefined, { focusTarget: null });
    const times: string[] = [];
    const step = async <T>(name: string, work: () => Promise<T>): Promise<T> => {
      const start = performance.now();
      const result = await work();
      times.push(`${name} ${(performance.now() - start).toFixed(0)} ms`);
      return result;
    };
    const open = (await step('loadBook', () => store.loadBook(bookId!)))!;
    await step('refreshBookStats', () => store.refreshBookStats(open.book, open.order));
    await step('loadCut', () => store.loadCut(open.book.folderName));
    await step('buildStackLookup', () => buildStackLookup(store, open));
    await step('writeMirrors', () => store.writeMirrors(open.book.folderName));
    console.log(`run ${run + 1}: ${times.join(', ')}`);
    store.close();
  }
} finally {
  await runner.close();
  await removeTempDir(root);
}
