// One workspace on two computers, kept in step by a real Syncthing pair on this machine.
// Each side has its own store on its own folder, as each computer's window would.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { HostCommandBackend } from './host-backend';
import { LibraryStore } from './library-store';
import { readRevisions } from './housekeeping';
import { textOfSheet } from './mirror-format';
import { isStoreNotice } from './store-notices';
import { typedSheet } from './test-support/sample-book';
import { startSyncthingPair, type SyncthingPair } from './test-support/syncthing-pair';
import { makeTempDir, removeTempDir, startWsRunner, type WsRunner } from './test-support/ws-runner';

const SHEET = 'a2222222-0000-4000-8000-000000000001';

describe('a workspace on two computers kept in step by Syncthing', () => {
  let runner: WsRunner;
  let pair: SyncthingPair;
  const folders: string[] = [];
  const told: unknown[][] = [[], []];
  const open = (side: 0 | 1) => LibraryStore.openWith(new HostCommandBackend(folders[side]!, runner.invoke), (problem) => told[side]!.push(problem), { focusTarget: null });
  const words = (text: string) => text.split(/\s+/).filter(Boolean);

  beforeAll(async () => {
    runner = startWsRunner({ recordCalls: false });
    folders.push(await makeTempDir('folioloom-desk-'), await makeTempDir('folioloom-laptop-'));
    pair = await startSyncthingPair([folders[0]!, folders[1]!]);
    await pair.start();
  }, 60_000);

  afterAll(async () => {
    await pair?.close();
    await runner?.close();
    for (const folder of folders) await removeTempDir(folder);
  });

  it('keeps every book and every word typed on both computers while they were apart, and shows the sheet typed on both', async () => {
    // a book begun on the desk reaches the laptop
    const desk = await open(0);
    const shared = await desk.createBook('Shared');
    await desk.saveSheet('Shared', typedSheet(SHEET, 'The first line.'));
    await desk.saveOrder('Shared', { byScene: {}, unsorted: [SHEET] }, false);
    desk.close();
    await pair.settled();

    // apart: each side adds a book and goes on with the same sheet
    await pair.stop();
    const deskAgain = await open(0);
    await deskAgain.createBook('Desk book');
    await deskAgain.loadBook(shared.id);
    await deskAgain.saveSheet('Shared', typedSheet(SHEET, 'The first line. Written at the desk.'));
    deskAgain.close();
    const laptop = await open(1);
    await laptop.createBook('Laptop book');
    await laptop.loadBook(shared.id);
    await laptop.saveSheet('Shared', typedSheet(SHEET, 'The first line. Written on the train.'));
    laptop.close();

    // together again
    await pair.start();
    await pair.settled();
    for (const side of [0, 1] as const) {
      told[side]!.length = 0;
      const store = await open(side);
      expect(store.index.books.map((entry) => entry.folderName).sort()).toEqual(['Desk book', 'Laptop book', 'Shared']);
      const book = (await store.loadBook(shared.id))!;
      expect(book.order.unsorted).toEqual([SHEET]);
      const sheet = (await store.loadSheet('Shared', SHEET))!;
      const versions = await readRevisions(store.fs, 'Shared', SHEET);
      const found = new Set([textOfSheet(sheet), ...versions.map((version) => textOfSheet(version.sheet))].flatMap(words));
      for (const word of ['desk.', 'train.']) expect(found, `side ${side}`).toContain(word);
      store.close();
    }
    // where the sync program kept both, opening the book told it
    const shown = told.flat().filter((problem) => isStoreNotice(problem) && problem.kind === 'other-computer');
    expect(shown.length).toBeGreaterThan(0);
  }, 180_000);

  it('keeps both when the laptop types on a sheet it opened before the desk\u2019s last save arrived', async () => {
    const desk = await open(0);
    const book = await desk.createBook('Quick switch');
    const id = 'a2222222-0000-4000-8000-000000000002';
    await desk.saveSheet('Quick switch', typedSheet(id, 'Opening words.'));
    await desk.saveOrder('Quick switch', { byScene: {}, unsorted: [id] }, false);
    await pair.settled();
    // the laptop opens the book and reads the sheet; the desk's last save is still on its way
    const laptop = await open(1);
    await laptop.loadBook(book.id);
    await laptop.loadSheet('Quick switch', id);
    await desk.saveSheet('Quick switch', typedSheet(id, 'Opening words. Last words at the desk.'));
    desk.close();
    await pair.settled();
    told[1]!.length = 0;
    await laptop.saveSheetInProgress('Quick switch', typedSheet(id, 'Opening words. Typed on the laptop.'));
    const sheet = (await laptop.loadSheet('Quick switch', id))!;
    const versions = await readRevisions(laptop.fs, 'Quick switch', id);
    expect(textOfSheet(sheet)).toContain('laptop.');
    expect(versions.filter((version) => version.fromElsewhere).map((version) => textOfSheet(version.sheet))).toEqual([expect.stringContaining('at the desk.')]);
    expect(told[1]).toEqual([expect.objectContaining({ kind: 'other-computer' })]);
    laptop.close();
  }, 120_000);
});
