// Every kind of file a book keeps, damaged every way a disk, a crash or a sync tool can
// damage it. Whatever happens, the writer gets a clear error naming the file or a sound
// recovery: no raw TypeError, no hang, no sheet lost, and the damaged bytes themselves
// are never written over without a copy kept.
import { readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import type { CutEntry, OpenBook } from '../model';
import { markPending } from './housekeeping';
import { LibraryStore } from './library-store';
import { textOfSheet } from './mirror-format';
import { isPersistError } from './persist-error';
import { isStoreNotice } from './store-notices';
import { sampleDesk, sampleJournal, sampleOrder, sampleSheets, sampleStructure, SHEET_1, SHEET_2, SHEET_3, typedSheet } from './test-support/sample-book';
import { useTestWorkspace } from './test-support/workspace';

const DATA = 'Book/.clattern';
const CUT_ID = 'e0000000-0000-4000-8000-00000000000e';

type Damage = (text: string) => string;

/** One level into the record: every list becomes text, every text a number, every number text. */
function wrongTypes(text: string): string {
  const value = JSON.parse(text) as unknown;
  const turn = (v: unknown) => (Array.isArray(v) ? 'not a list' : typeof v === 'string' ? 7 : typeof v === 'number' ? 'seven' : v === null ? [] : 42);
  if (Array.isArray(value)) return JSON.stringify(value.map(turn));
  return JSON.stringify(Object.fromEntries(Object.entries(value as object).map(([k, v]) => [k, turn(v)])));
}

/** Sizes no sheet has: a billion rows and columns, wherever a grid sits in the record. */
function hugeSizes(text: string): string {
  return text.replace(/"rows": \d+/g, '"rows": 1000000000').replace(/"cols": \d+/g, '"cols": 1000000000');
}

const DAMAGES: [string, Damage][] = [
  ['cut off halfway', (text) => text.slice(0, Math.floor(text.length / 2))],
  ['empty', () => ''],
  ['garbage', () => '\u0000\u0001{{ not a record'],
  ['null', () => 'null'],
  ['of the wrong types', wrongTypes],
  ['of huge sizes', hugeSizes],
];

const FILES: [string, string, string[]][] = [
  ['the library index', 'library.json', []],
  ['the book record', `${DATA}/project.json`, []],
  ['the structure', `${DATA}/structure.json`, []],
  ['the order', `${DATA}/order.json`, []],
  ['the desk', `${DATA}/desk.json`, []],
  ['the journal', `${DATA}/journal.json`, []],
  ['a sheet', `${DATA}/sheets/${SHEET_1}.json`, []],
  ['a sheet without revisions', `${DATA}/sheets/${SHEET_3}.json`, []],
  ['a removed item', `${DATA}/cut/${CUT_ID}.json`, []],
  ['the checksum index', `${DATA}/checksums.json`, ['wrong types', 'huge sizes']],
  ['the pending marker', `${DATA}/pending.json`, ['huge sizes']],
  ['the mirror sync index', `${DATA}/md-sync.json`, ['huge sizes']],
  ['the operations log', `${DATA}/history/ops.jsonl`, ['null', 'wrong types', 'huge sizes']],
  ['an Unsorted mirror file', 'Book/Рукопись/00 Не разобранное/01 53333333.md', ['null', 'wrong types', 'huge sizes']],
];

/** Derived and housekeeping files: rebuilt or started afresh; they hold none of the writer's words. */
const DERIVED = new Set(['checksums.json', 'pending.json', 'md-sync.json', 'ops.jsonl']);

async function allFiles(root: string, dir = ''): Promise<string[]> {
  const found: string[] = [];
  for (const entry of await readdir(path.join(root, dir), { withFileTypes: true })) {
    const rel = dir === '' ? entry.name : `${dir}/${entry.name}`;
    if (entry.isDirectory()) found.push(...(await allFiles(root, rel)));
    else found.push(rel);
  }
  return found;
}

describe('damaged files of a book', () => {
  const ws = useTestWorkspace();

  async function savedBook(): Promise<string> {
    const store = await LibraryStore.openWith(ws.backend, () => undefined, { focusTarget: null });
    const book = await store.createBook('Book');
    await store.saveStructure('Book', sampleStructure(), false);
    for (const sheet of sampleSheets()) await store.saveSheet('Book', sheet);
    // a second version of the first sheet, so that it has a revision to come back from
    await store.saveSheet('Book', typedSheet(SHEET_1, 'It was late.\nThe road was long and dark.', { sceneId: sampleSheets()[0]!.sceneId }));
    await store.saveOrder('Book', sampleOrder(), false);
    await store.saveDesk('Book', sampleDesk(), false);
    await store.saveJournal('Book', sampleJournal(), false);
    const cut: CutEntry = { id: CUT_ID, kind: 'sheet', origin: 'Unsorted', cutAt: 5, payload: typedSheet('5cccccccc-0000-4000-8000-00000000000c', 'Gone page') };
    await store.saveCut('Book', cut);
    await store.writeMirrors('Book');
    store.close();
    return book.id;
  }

  const cases = FILES.flatMap(([label, file, skip]) =>
    DAMAGES.filter(([damage]) => !skip.some((s) => damage.endsWith(s))).map(([damage, apply]) => [`${label} ${damage}`, file, apply] as const),
  );

  it.each(cases)('%s: a clear error naming the file, or a sound recovery', async (_label, file, damage) => {
    const bookId = await savedBook();
    const before = new Map<string, string>();
    const store0 = await LibraryStore.openWith(ws.backend, () => undefined, { focusTarget: null });
    const open0 = (await store0.loadBook(bookId))!;
    for (const sheet of await store0.loadAllSheets('Book', open0.order)) before.set(sheet.id, textOfSheet(sheet));
    store0.close();
    await markPending(ws.backend, 'Book', [`${DATA}/project.json`]);

    const original = await ws.disk(file);
    const damaged = damage(original);
    await writeFile(path.join(ws.root, file), damaged);

    const reports: unknown[] = [];
    const failures: unknown[] = [];
    const attempt = async <T>(step: () => Promise<T>): Promise<T | null> => {
      try {
        return await step();
      } catch (failure) {
        failures.push(failure);
        return null;
      }
    };
    const store = await attempt(() => LibraryStore.openWith(ws.backend, (problem) => reports.push(problem), { focusTarget: null }));
    let open: OpenBook | null = null;
    if (store) {
      await attempt(() => store.listForHome());
      open = await attempt(() => store.loadBook(bookId));
      if (open) {
        const book = open;
        await attempt(() => store.loadAllSheets('Book', book.order));
        await attempt(() => store.loadCut('Book'));
        await attempt(() => store.search('road'));
        await attempt(() => store.saveSheet('Book', typedSheet(SHEET_2, 'Morning came again.', { sceneId: sampleSheets()[1]!.sceneId })));
        await attempt(() => store.saveOpenBook({ bookToSave: () => book }));
      }
      store.close();
    }

    // every failure and every report is one of ours, and those about the damage name the file
    for (const problem of [...failures, ...reports]) {
      expect(isPersistError(problem) || isStoreNotice(problem), String(problem)).toBe(true);
    }
    const named = [...failures, ...reports].some(
      (problem) =>
        (isPersistError(problem) && problem.path === file) ||
        (isStoreNotice(problem) && (problem.steps.some((step) => step.path === file) || (problem.kind === 'interrupted-save' && problem.folder === 'Book'))),
    );
    const name = file.slice(file.lastIndexOf('/') + 1);

    // whatever the book did, the next opening works and keeps every sheet it could read
    const after = await LibraryStore.openWith(ws.backend, () => undefined, { focusTarget: null }).catch((failure: unknown) => failure);
    if (!(after instanceof LibraryStore)) {
      // only a damaged index may keep the library shut, and then with the file named and kept as it was
      expect(file).toBe('library.json');
      expect(named).toBe(true);
      expect(await ws.disk(file)).toBe(damaged);
      return;
    }
    const reopened = await after.loadBook(bookId).catch((failure: unknown) => failure);
    if (!reopened || !(typeof reopened === 'object' && 'order' in reopened)) {
      // only a damaged book record may keep the book shut, and then named and untouched
      expect(name).toBe('project.json');
      expect(named).toBe(true);
      expect(await ws.disk(file)).toBe(damaged);
      after.close();
      return;
    }
    const texts = new Map((await after.loadAllSheets('Book', (reopened as OpenBook).order)).map((sheet) => [sheet.id, textOfSheet(sheet)]));
    after.close();
    for (const [id, text] of before) {
      if (id === SHEET_2) continue; // changed on purpose above
      if (file.endsWith(`${id}.json`) && id === SHEET_3) {
        // no revision to come back from: told, and the damaged file kept in the trash
        expect(named).toBe(true);
        continue;
      }
      if (file.endsWith(`${id}.json`) && id === SHEET_1) {
        // back to its newest revision, and told
        expect(named).toBe(true);
        expect(texts.get(id)).toBe(textOfSheet(sampleSheets()[0]));
        continue;
      }
      if (file.endsWith('.md') && texts.get(id) !== text) {
        // the file was replaced outside and taken as the writer's edit: the text before it is a revision
        expect((await ws.names(`${DATA}/revisions/${id}`)).length).toBeGreaterThan(0);
        continue;
      }
      expect(texts.get(id), `sheet ${id}`).toBe(text);
    }
    expect(texts.get(SHEET_2)?.trim()).toBe('Morning came again.');

    // the damaged bytes of a record are never written over without a copy kept (or it was told and left in place)
    if (!DERIVED.has(name) && !file.endsWith('.md') && damaged !== original) {
      const files = await allFiles(ws.root);
      const contents = await Promise.all(files.map((rel) => readFile(path.join(ws.root, rel), 'utf8')));
      expect(contents.includes(damaged), 'a copy of the damaged file is kept').toBe(true);
      expect(named || (await ws.disk(file)) === damaged).toBe(true);
    }
  }, 60_000);
});
