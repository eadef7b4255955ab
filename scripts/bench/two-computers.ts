// A workspace on two computers kept in step by Syncthing (two loopback instances on this
// machine, Syncthing's own 10 s watcher delay unless --delay is given), one store on each
// side as each computer's window has. Per case and in total: the words typed on both
// sides, the words found afterwards on each side (on the sheets and among their earlier
// versions), the books listed, and the conflicts shown to the writer.
//   node scripts/bench/run.mjs scripts/bench/two-computers.ts [--rounds=3] [--delay=10]
import { HostCommandBackend, isStoreNotice, LibraryStore, textOfSheet } from '../../ui/storage/index';
import { typedSheet } from '../../ui/storage/test-support/sample-book';
import { startSyncthingPair } from '../../ui/storage/test-support/syncthing-pair';
import { makeTempDir, removeTempDir, startWsRunner } from '../../ui/storage/test-support/ws-runner';

const arg = (name: string, fallback: number) => Number(process.argv.find((a) => a.startsWith(`--${name}=`))?.split('=')[1] ?? fallback);
const rounds = arg('rounds', 3);
const delay = arg('delay', 10);

const runner = startWsRunner({ recordCalls: false });
const folders = [await makeTempDir('folioloom-desk-'), await makeTempDir('folioloom-laptop-')] as const;
const pair = await startSyncthingPair([folders[0], folders[1]], delay);
await pair.start();
const shown = [0, 0];
const open = (side: 0 | 1) =>
  LibraryStore.openWith(new HostCommandBackend(folders[side], runner.invoke), (problem) => {
    if (isStoreNotice(problem) && problem.kind === 'other-computer') shown[side]! += problem.steps.length;
  }, { focusTarget: null });
const wordsOf = (text: string) => text.split(/\s+/).filter(Boolean);
const uniqueWords = (round: number, side: string, n: number) => Array.from({ length: n }, (_, i) => `${side}${round}w${i}`);

async function wordsFound(side: 0 | 1, folder: string, id: string): Promise<Set<string>> {
  const store = await open(side);
  const entry = store.index.books.find((book) => book.folderName === folder);
  if (entry) await store.loadBook(entry.id);
  const sheet = await store.loadSheet(folder, id);
  const versions = await store.loadRevisions(folder, id);
  store.close();
  return new Set([sheet ? textOfSheet(sheet) : '', ...versions.map((version) => textOfSheet(version.sheet))].flatMap(wordsOf));
}

interface Figures { typed: number; found: [number, number]; books: [number, number]; booksMade: number; conflicts: number }
const rows: Record<string, Figures[]> = { 'quick switch': [], 'apart, same sheet': [], 'apart, a book each': [] };

for (let round = 0; round < rounds; round++) {
  const id = crypto.randomUUID();
  // quick switch: the laptop opened the sheet before the desk's last save arrived
  {
    const folder = `Switch ${round}`;
    const desk = await open(0);
    const book = await desk.createBook(folder);
    await desk.saveSheet(folder, typedSheet(id, 'start'));
    await desk.saveOrder(folder, { byScene: {}, unsorted: [id] }, false);
    await pair.settled(120_000);
    const laptop = await open(1);
    await laptop.loadBook(book.id);
    await laptop.loadSheet(folder, id);
    const deskWords = uniqueWords(round, 'desk', 6);
    await desk.saveSheet(folder, typedSheet(id, ['start', ...deskWords].join(' ')));
    desk.close();
    await pair.settled(120_000);
    const laptopWords = uniqueWords(round, 'laptop', 6);
    shown[0] = shown[1] = 0;
    await laptop.saveSheetInProgress(folder, typedSheet(id, ['start', ...laptopWords].join(' ')));
    laptop.close();
    await pair.settled(120_000);
    const typed = [...deskWords, ...laptopWords];
    const found = [await wordsFound(0, folder, id), await wordsFound(1, folder, id)];
    rows['quick switch']!.push({ typed: typed.length, found: [typed.filter((w) => found[0]!.has(w)).length, typed.filter((w) => found[1]!.has(w)).length], books: [0, 0], booksMade: 0, conflicts: shown[0]! + shown[1]! });
  }
  // apart: both go on with one sheet, and each makes a book
  {
    const folder = `Apart ${round}`;
    const desk = await open(0);
    const book = await desk.createBook(folder);
    await desk.saveSheet(folder, typedSheet(id, 'start'));
    await desk.saveOrder(folder, { byScene: {}, unsorted: [id] }, false);
    desk.close();
    await pair.settled(120_000);
    await pair.stop();
    const typed: string[] = [];
    for (const side of [0, 1] as const) {
      const store = await open(side);
      await store.createBook(`${side === 0 ? 'Desk' : 'Laptop'} book ${round}`);
      await store.loadBook(book.id);
      const words = uniqueWords(round, side === 0 ? 'desk' : 'laptop', 12);
      typed.push(...words);
      await store.saveSheet(folder, typedSheet(id, ['start', ...words].join(' ')));
      store.close();
    }
    await pair.start();
    await pair.settled(120_000);
    shown[0] = shown[1] = 0;
    const found = [await wordsFound(0, folder, id), await wordsFound(1, folder, id)];
    rows['apart, same sheet']!.push({ typed: typed.length, found: [typed.filter((w) => found[0]!.has(w)).length, typed.filter((w) => found[1]!.has(w)).length], books: [0, 0], booksMade: 0, conflicts: shown[0]! + shown[1]! });
    const listed = await Promise.all(([0, 1] as const).map(async (side) => {
      const store = await open(side);
      const names = store.index.books.map((entry) => entry.folderName);
      store.close();
      return names.filter((name) => name === `Desk book ${round}` || name === `Laptop book ${round}`).length;
    }));
    rows['apart, a book each']!.push({ typed: 0, found: [0, 0], books: [listed[0]!, listed[1]!], booksMade: 2, conflicts: 0 });
  }
}

console.log(`two computers through Syncthing, watcher delay ${delay} s, ${rounds} round(s)`);
for (const [name, figures] of Object.entries(rows)) {
  const sum = (pick: (f: Figures) => number) => figures.reduce((total, f) => total + pick(f), 0);
  if (name === 'apart, a book each') {
    console.log(`${name.padEnd(20)} books made ${sum((f) => f.booksMade)}, listed on the desk ${sum((f) => f.books[0])}, on the laptop ${sum((f) => f.books[1])}`);
  } else {
    console.log(`${name.padEnd(20)} words typed ${sum((f) => f.typed)}, found on the desk ${sum((f) => f.found[0])}, on the laptop ${sum((f) => f.found[1])}, conflicts shown ${sum((f) => f.conflicts)}`);
  }
}
await pair.close();
await runner.close();
for (const folder of folders) await removeTempDir(folder);
