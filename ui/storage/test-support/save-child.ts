// A writer's session that is killed: opens a book through the store on the host's own
// command runner and saves sheets and the book's records in a loop, as the application
// does, printing what it is about to save and what has been saved. The kill loop
// (kill-loop.ts) kills it, runner and all, at a random moment.
// Arguments: workspace root, book id, seed.
import type { SheetRecord } from '../../model';
import { HostCommandBackend } from '../host-backend';
import { LibraryStore } from '../library-store';
import { startWsRunner } from './ws-runner';
import { versionText } from './kill-loop-text';

const [root, bookId, seedText] = process.argv.slice(2);
let seed = Number(seedText) || 1;
const random = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};

const runner = startWsRunner({ recordCalls: false });
const store = await LibraryStore.openWith(new HostCommandBackend(root!, runner.invoke), () => undefined, { focusTarget: null });
const open = (await store.loadBook(bookId!))!;
const folder = open.book.folderName;
store.watch({ bookToSave: () => open });
const ids = open.order.unsorted;
process.stdout.write('ready\n');
for (let i = 0; ; i++) {
  const id = ids[Math.floor(random() * ids.length)]!;
  const version = `${process.pid}-${i}`;
  const sheet = (await store.loadSheet(folder, id)) as SheetRecord;
  process.stdout.write(`saving ${id} ${version}\n`);
  await store.saveSheet(folder, { ...sheet, sheet: versionText(id, version) }, random() < 0.3);
  process.stdout.write(`saved ${id} ${version}\n`);
  open.journal.entries.unshift({ id: `j${version}`, createdAt: Date.now(), text: `entry ${version}` });
  open.book.spark.text = `spark ${version}`;
  store.markDirty();
  await store.flush();
}
