// Files a sync tool, a script, another person or a crash leaves in a book, met by the
// real host commands (build/ws-runner) on real folders: the book opens and saves, what
// the program cannot use is set aside or left alone and named once, and nothing but the
// file itself is ever moved.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, symlinkSync, truncateSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import type { OpenBook, StructureNode } from '../model';
import { LibraryStore } from './library-store';
import { textOfSheet } from './mirror-format';
import { isPersistError } from './persist-error';
import { isStoreNotice } from './store-notices';
import { SHEET_1, typedSheet } from './test-support/sample-book';
import { useTestWorkspace } from './test-support/workspace';

const DATA = 'Book/.clattern';
const UNSORTED = 'Book/Рукопись/00 Не разобранное';
const OWN_MIRROR = `${UNSORTED}/01 ${SHEET_1.slice(0, 8)}.md`;

/** What the store tells: a failure, a notice of what it found and did, or a plain line. */
const isToldFailure = (report: unknown): boolean => isPersistError(report) || isStoreNotice(report) || typeof report === 'string';

/** Whether a report names the file: a failure on it, or a notice with a step for it. */
const namesFile = (report: unknown, file: string): boolean =>
  (isPersistError(report) && report.path === file) || (isStoreNotice(report) && report.steps.some((step) => step.path === file));

describe('hostile and broken files in a book', () => {
  const ws = useTestWorkspace();
  const abs = (rel: string) => path.join(ws.root, rel);

  async function open(reports: unknown[] = []): Promise<{ store: LibraryStore; book: OpenBook }> {
    const store = await LibraryStore.openWith(ws.backend, (problem) => reports.push(problem), { focusTarget: null });
    const id = store.index.books[0]!.id;
    const book = await store.loadBook(id);
    if (!book) throw new Error('the book did not open');
    return { store, book };
  }

  /** A book with one sheet in Unsorted, saved with its mirror. */
  async function savedBook(): Promise<void> {
    const store = await LibraryStore.openWith(ws.backend, () => undefined, { focusTarget: null });
    await store.createBook('Book');
    await store.saveSheet('Book', typedSheet(SHEET_1, 'Первая строка.'));
    const book = (await store.loadBook(store.index.books[0]!.id))!;
    book.order.unsorted.push(SHEET_1);
    await store.saveOpenBook({ bookToSave: () => book });
    store.close();
  }

  it('goes on saving after an append to the operations log was cut inside a character, keeping every whole line', async () => {
    await savedBook();
    const log = `${DATA}/history/ops.jsonl`;
    const whole = readFileSync(abs(log));
    // a kill or a file-size limit cut the next line inside the Cyrillic name
    const cut = Buffer.concat([whole, Buffer.from('{"at":1,"kind":"json","path":"Book/Кни'), Buffer.from([0xd0])]);
    writeFileSync(abs(log), cut);
    const reports: unknown[] = [];
    const { store, book } = await open(reports);
    await store.saveOpenBook({ bookToSave: () => book });
    await store.saveSheet('Book', typedSheet(SHEET_1, 'Вторая строка.'));
    store.close();
    const after = readFileSync(abs(log));
    expect(after.subarray(0, cut.length).equals(cut)).toBe(true);
    expect(after[cut.length]).toBe(0x0a);
    const added = after.subarray(cut.length + 1).toString('utf8').split('\n').filter((line) => line !== '');
    expect(added.length).toBeGreaterThan(0);
    for (const line of added) expect(() => JSON.parse(line)).not.toThrow();
    expect(reports).toEqual([]);
  });

  it.each([
    ['the structure', `${DATA}/structure.json`],
    ['the order', `${DATA}/order.json`],
    ['the desk', `${DATA}/desk.json`],
    ['the journal', `${DATA}/journal.json`],
    ['a sheet', `${DATA}/sheets/${SHEET_1}.json`],
    ['the pending marker', `${DATA}/pending.json`],
    ['the mirror sync index', `${DATA}/md-sync.json`],
    ['the checksum index', `${DATA}/checksums.json`],
    ['the sheet summary', `${DATA}/sheet-summary.json`],
    ['the operations log', `${DATA}/history/ops.jsonl`],
    ['its own mirror file', OWN_MIRROR],
  ])('opens and saves a book with one byte that is not UTF-8 in %s, naming the file when it is set aside', async (_label, file) => {
    await savedBook();
    if (file.endsWith('pending.json')) writeFileSync(abs(file), '{"at": 1, "paths": []}');
    const bytes = readFileSync(abs(file));
    const damaged = Buffer.concat([bytes.subarray(0, 12), Buffer.from([0xff]), bytes.subarray(12)]);
    writeFileSync(abs(file), damaged);
    const reports: unknown[] = [];
    const { store, book } = await open(reports);
    await store.loadAllSheets('Book', book.order);
    await store.saveOpenBook({ bookToSave: () => book });
    await store.saveSheet('Book', typedSheet(SHEET_1, 'Saved again.'));
    store.close();
    for (const report of reports) expect(isToldFailure(report), String(report)).toBe(true);
    const named = reports.some((report) => namesFile(report, file));
    // the damaged bytes are kept: where they were, or in the trash
    const kept = [abs(file), ...readdirSync(abs('Book/Корзина')).map((name) => abs(`Book/Корзина/${name}`))].some((at) => {
      try {
        return readFileSync(at).equals(damaged);
      } catch {
        return false;
      }
    });
    const record = /\/(structure|order|desk|journal)\.json$|\/sheets\//.test(file);
    if (record) expect(named, 'a damaged record is named').toBe(true);
    if (record || file.endsWith('.md')) expect(kept, 'the damaged bytes are kept').toBe(true);
  });

  /** Something another program put in the way; `outside` files must be untouched. */
  const INTRUDERS: [string, (at: (rel: string) => string, outside: string) => void, string[]][] = [
    ['its own mirror file replaced by a binary file', (at) => writeFileSync(at(OWN_MIRROR), Buffer.from([0, 0xff, 0xfe, 7])), []],
    ['its own mirror file replaced by a folder', (at) => (execFileSync('rm', [at(OWN_MIRROR)]), mkdirSync(at(OWN_MIRROR))), []],
    ['its own mirror file replaced by a link outside', (at, outside) => (execFileSync('rm', [at(OWN_MIRROR)]), symlinkSync(`${outside}/victim.md`, at(OWN_MIRROR))), ['victim.md']],
    ['its own mirror file replaced by 200 MB of text', (at) => truncateSync(at(OWN_MIRROR), 200 * 1024 * 1024), []],
    ['its own mirror file replaced by a FIFO', (at) => (execFileSync('rm', [at(OWN_MIRROR)]), execFileSync('mkfifo', [at(OWN_MIRROR)])), []],
    ['a leftover-looking copy that is binary', (at) => writeFileSync(at(`${OWN_MIRROR}.tmp`), Buffer.from([0xff, 0])), []],
    ['a leftover-looking copy that is a link outside', (at, outside) => symlinkSync(`${outside}/victim.md`, at(`${OWN_MIRROR}.ab12cd34.tmp`)), ['victim.md']],
    ['the Unsorted folder replaced by a link', (at, outside) => (execFileSync('rm', ['-r', at(UNSORTED)]), symlinkSync(outside, at(UNSORTED))), ['victim.md']],
    ['an unknown file that links outside', (at, outside) => symlinkSync(`${outside}/victim.md`, at(`${UNSORTED}/stranger.md`)), ['victim.md']],
    ['an unknown binary file', (at) => writeFileSync(at(`${UNSORTED}/stranger.md`), Buffer.from([0xff, 0xfe, 0])), []],
    ['an unknown file of 200 MB', (at) => (writeFileSync(at(`${UNSORTED}/huge.md`), ''), truncateSync(at(`${UNSORTED}/huge.md`), 200 * 1024 * 1024)), []],
    ['an unknown file with a name of 200 bytes', (at) => writeFileSync(at(`${UNSORTED}/${'я'.repeat(98)}.md`), 'long'), []],
  ];

  it.each(INTRUDERS)('opens and saves a book with %s, and moves nothing but that', async (_label, place, outsideNames) => {
    await savedBook();
    const outside = `${ws.root}-outside`;
    mkdirSync(outside, { recursive: true });
    writeFileSync(path.join(outside, 'victim.md'), 'not the book’s');
    const before = readdirSync(outside);
    place(abs, outside);
    const reports: unknown[] = [];
    const { store, book } = await open(reports);
    await store.saveOpenBook({ bookToSave: () => book });
    store.close();
    // the sheet's own mirror file is the book's again
    expect(textOfSheet((await (await open()).store.loadSheet('Book', SHEET_1))!)).toContain('Первая строка.');
    expect(readFileSync(abs(OWN_MIRROR), 'utf8')).toContain('Первая строка.');
    // nothing outside was touched, and the outside file kept its text
    expect(readdirSync(outside)).toEqual(before);
    for (const name of outsideNames) expect(readFileSync(path.join(outside, name), 'utf8')).toBe('not the book’s');
    for (const report of reports) expect(isToldFailure(report), String(report)).toBe(true);
  }, 60_000);

  it('leaves a file named with a backslash alone instead of taking it for a file in a folder', async () => {
    await savedBook();
    mkdirSync(abs(`${UNSORTED}/sub`));
    writeFileSync(abs(`${UNSORTED}/sub/keep.md`), 'keep me');
    writeFileSync(abs(`${UNSORTED}/sub\\keep.md`), 'a stranger');
    const reports: unknown[] = [];
    const { store, book } = await open(reports);
    await store.saveOpenBook({ bookToSave: () => book });
    store.close();
    expect(readFileSync(abs(`${UNSORTED}/sub/keep.md`), 'utf8')).toBe('keep me');
    expect(readFileSync(abs(`${UNSORTED}/sub\\keep.md`), 'utf8')).toBe('a stranger');
    const messages = reports.filter(isPersistError).map((report) => report.message);
    expect(messages.some((message) => message.includes('sub\\keep.md'))).toBe(true);
  });

  it('saves a chapter whose title has an emoji across the cut of its file name', async () => {
    await savedBook();
    const { store, book } = await open();
    const chapter: StructureNode = { id: 'c9999999-0000-4000-8000-000000000009', kind: 'scene', title: `${'b'.repeat(59)}😀 tail`, parentId: null, order: 1 } as StructureNode;
    book.structure.push(chapter);
    await store.saveOpenBook({ bookToSave: () => book });
    store.close();
    const names = readdirSync(abs('Book/Рукопись'));
    expect(names).toContain(`${'b'.repeat(59)} -- c9999999.md`);
  });

  it('gives a sheet the newer text of a save cut off just before it replaced the file, keeping the older as a revision, and tells', async () => {
    await savedBook();
    const sheetFile = `${DATA}/sheets/${SHEET_1}.json`;
    // what a host killed between writing its temporary copy and renaming it leaves
    const newer = typedSheet(SHEET_1, 'The newer text, typed last.');
    writeFileSync(abs(`${sheetFile}.k1ll3d00.tmp`), JSON.stringify(newer, null, 2));
    const reports: unknown[] = [];
    const { store } = await open(reports);
    const sheet = await store.loadSheet('Book', SHEET_1);
    store.close();
    expect(textOfSheet(sheet!).trim()).toBe('The newer text, typed last.');
    const revisions = readdirSync(abs(`${DATA}/revisions/${SHEET_1}`));
    const older = revisions.map((name) => JSON.parse(readFileSync(abs(`${DATA}/revisions/${SHEET_1}/${name}`), 'utf8')).sheet);
    expect(older.some((record) => textOfSheet(record).includes('Первая строка.'))).toBe(true);
    expect(reports.some((report) => isStoreNotice(report) && report.kind === 'interrupted-save' && namesFile(report, sheetFile)), String(reports)).toBe(true);
  });
});
