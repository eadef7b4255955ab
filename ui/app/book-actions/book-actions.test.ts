// Glue, unstack and cut on a real workspace: the host's own file commands on a fresh
// temporary folder, read back from disk after each action.
import { beforeEach, describe, expect, it } from 'vitest';
import { newPaper, newSticker, type DeskItem, type OpenBook } from '../../model';
import { LibraryStore } from '../../storage';
import { typedSheet } from '../../storage/test-support/sample-book';
import { useTestWorkspace } from '../../storage/test-support/workspace';
import { buildStackLookup, cutSheets, glueSheets, unstackSheets, type BookActionContext } from './index';

const CHAPTER = 'c0000000-0000-4000-8000-00000000000c';

describe('book actions on a real workspace', () => {
  const ws = useTestWorkspace();
  let errors: unknown[];
  let store: LibraryStore;
  let ctx: BookActionContext;

  beforeEach(async () => {
    errors = [];
    store = await LibraryStore.openWith(ws.backend, (error) => errors.push(error), { focusTarget: null });
    const record = await store.createBook('Glue');
    ctx = { store, book: (await store.loadBook(record.id))!, lookup: new Map() };
  });

  const folder = () => ctx.book.book.folderName;

  async function addSheets(...sheets: { id: string; text?: string; stackId?: string | null }[]): Promise<void> {
    for (const s of sheets) await store.saveSheet(folder(), typedSheet(s.id, s.text ?? `Text of ${s.id}`, { stackId: s.stackId ?? null }));
  }

  async function setBook(change: (book: OpenBook) => void): Promise<void> {
    change(ctx.book);
    await store.saveOrder(folder(), ctx.book.order, false);
    await store.saveDesk(folder(), ctx.book.desk, false);
    ctx.lookup = await buildStackLookup(store, ctx.book);
  }

  function paper(x: number, y: number, ...ids: string[]): DeskItem {
    const item = newPaper(x, y, ids[0]!);
    return ids.length > 1 ? { ...item, sheetIds: ids } : item;
  }

  /** What the next opening of the book finds on disk. */
  async function reopened(): Promise<OpenBook> {
    return (await store.loadBook(ctx.book.book.id))!;
  }

  async function storedStack(id: string): Promise<string | null | undefined> {
    return (await store.loadSheet(folder(), id))?.stackId;
  }

  describe('glue', () => {
    it('gives A and B one new stack, files B then A where B stood, and lays A\'s paper onto B\'s', async () => {
      await addSheets({ id: 'x' }, { id: 'b' }, { id: 'y' }, { id: 'a' });
      const paperB = paper(200, 40, 'b');
      const paperA = paper(500, 300, 'a');
      const note = newSticker(20, 400);
      await setBook((book) => {
        book.order.unsorted = ['x', 'b', 'y', 'a'];
        book.desk.items = [paperB, note, paperA];
        book.desk.links = [{ id: 'l1', fromId: note.id, toId: paperA.id, fromSide: 'e', toSide: 'w' }];
      });

      const outcome = await glueSheets(ctx, ['a'], ['b']);

      const stack = await storedStack('b');
      expect(stack).toMatch(/^[0-9a-f-]{36}$/);
      expect(await storedStack('a')).toBe(stack);
      expect(ctx.lookup.get('a')).toBe(stack);
      const disk = await reopened();
      expect(disk.order.unsorted).toEqual(['x', 'b', 'a', 'y']);
      expect(disk.desk.items.map((item) => [item.id, item.x, item.y, item.sheetIds])).toEqual([
        [paperB.id, 200, 40, ['b', 'a']],
        [note.id, 20, 400, undefined],
      ]);
      expect(disk.desk.links).toEqual([]);
      expect(outcome).toMatchObject({ changed: true, orderChanged: true, deskChanged: true, savedSheetIds: ['b', 'a'] });
      expect(store.dirty).toBe(true);
    });

    it('keeps the stack of the target and files the glued sheet right after it in its chapter', async () => {
      await addSheets({ id: 's1', stackId: 'old' }, { id: 's2', stackId: 'old' }, { id: 'u' });
      await setBook((book) => {
        book.order.byScene[CHAPTER] = ['s1', 's2'];
        book.order.unsorted = ['u'];
      });
      await glueSheets(ctx, ['u'], ['s1', 's2']);
      expect(await storedStack('u')).toBe('old');
      expect((await reopened()).order).toEqual({ byScene: { [CHAPTER]: ['s1', 's2', 'u'] }, unsorted: [] });
    });

    it.each([
      { label: 'onto itself', dragged: ['a'], target: ['a'] },
      { label: 'onto a stack that already holds it', dragged: ['b'], target: ['a', 'b'] },
      { label: 'with nothing dragged', dragged: [], target: ['a'] },
    ])('does nothing $label', async ({ dragged, target }) => {
      await addSheets({ id: 'a', stackId: 's' }, { id: 'b', stackId: 's' });
      await setBook((book) => {
        book.order.unsorted = ['a', 'b'];
      });
      ws.runner.calls.length = 0;
      const outcome = await glueSheets(ctx, dragged, target);
      expect(outcome.changed).toBe(false);
      expect(ws.runner.calls.filter((call) => call.command !== 'ws_read' && call.command !== 'ws_exists' && call.command !== 'ws_list')).toEqual([]);
      expect(store.dirty).toBe(false);
    });

    it('skips a missing sheet but still files its id with the stack', async () => {
      await addSheets({ id: 'b' });
      await setBook((book) => {
        book.order.unsorted = ['b'];
      });
      const outcome = await glueSheets(ctx, ['gone'], ['b']);
      expect(outcome.skippedSheetIds).toEqual(['gone']);
      expect((await reopened()).order.unsorted).toEqual(['b', 'gone']);
      expect(await store.loadSheet(folder(), 'gone')).toBeNull();
    });

    it('skips a sheet it cannot read, reports the file, and never writes over it', async () => {
      await addSheets({ id: 'b' });
      const broken = 'Glue/.clattern/sheets/a.json';
      const damaged = '{"id": "a", "sheet": ';
      errors.length = 0;
      await ws.backend.write(broken, damaged);
      // Saving the order may already meet the damaged sheet (the mirror reads it) and
      // report it there; the writer hears of the file once, wherever it is first read.
      await setBook((book) => {
        book.order.unsorted = ['b', 'a'];
      });
      const outcome = await glueSheets(ctx, ['a'], ['b']);
      expect(outcome.skippedSheetIds).toEqual(['a']);
      expect(errors).toContainEqual(expect.objectContaining({ kind: 'set-aside', steps: [expect.objectContaining({ path: broken })] }));
      // The damaged text is still on disk: where it was, or set aside in the book's trash.
      const kept = (await ws.backend.exists(broken)) ? [await ws.disk(broken)] : await Promise.all((await ws.names('Glue/Корзина')).map((name) => ws.disk(`Glue/Корзина/${name}`)));
      expect(kept).toContain(damaged);
    });
  });

  describe('unstack', () => {
    it.each([
      {
        label: 'deals a desk stack of three out to the right when there is room',
        others: [] as DeskItem[],
        places: [[40, 60], [181, 60], [322, 60]],
      },
      {
        label: 'puts the next paper below when the place to the right is taken',
        others: [newSticker(330, 40)],
        places: [[40, 60], [181, 60], [181, 252]],
      },
    ])('$label', async ({ others, places }) => {
      await addSheets({ id: 'a', stackId: 's' }, { id: 'b', stackId: 's' }, { id: 'c', stackId: 's' });
      const stack = paper(40, 60, 'a', 'b', 'c');
      await setBook((book) => {
        book.order.byScene[CHAPTER] = ['a', 'b', 'c'];
        book.desk.items = [stack, ...others];
      });

      const outcome = await unstackSheets(ctx, 's', ['a', 'b', 'c']);

      expect(outcome).toMatchObject({ changed: true, deskChanged: true, savedSheetIds: ['a', 'b', 'c'] });
      for (const id of ['a', 'b', 'c']) {
        expect(await storedStack(id)).toBeNull();
        expect(ctx.lookup.get(id)).toBeNull();
      }
      const disk = await reopened();
      const papers = disk.desk.items.filter((item) => item.kind === 'paper');
      expect(papers.map((item) => [item.sheetId, item.x, item.y, item.sheetIds])).toEqual(
        ['a', 'b', 'c'].map((id, i) => [id, ...places[i]!, undefined]),
      );
      expect(papers.some((item) => item.id === stack.id)).toBe(false);
      expect(disk.order.byScene[CHAPTER]).toEqual(['a', 'b', 'c']);
    });

    it('leaves sheets of another stack as they are and changes no desk paper that is not exactly the stack', async () => {
      await addSheets({ id: 'a', stackId: 's' }, { id: 'b', stackId: 'other' });
      const both = paper(0, 0, 'a', 'b');
      await setBook((book) => {
        book.desk.items = [both];
      });
      await unstackSheets(ctx, 's', ['a']);
      expect(await storedStack('a')).toBeNull();
      expect(await storedStack('b')).toBe('other');
      expect((await reopened()).desk.items).toEqual([both]);
    });
  });

  describe('cut', () => {
    it('cutting one sheet of a desk stack from the structure takes the whole paper and its threads off the desk', async () => {
      await addSheets({ id: 'a', stackId: 's' }, { id: 'b', stackId: 's' }, { id: 'c', stackId: 's' });
      const stack = paper(40, 60, 'a', 'b', 'c');
      const note = newSticker(400, 60);
      const other = newSticker(400, 300);
      await setBook((book) => {
        book.order.byScene[CHAPTER] = ['a', 'b', 'c'];
        book.desk.items = [stack, note, other];
        book.desk.links = [
          { id: 'to-stack', fromId: note.id, toId: stack.id, fromSide: 'w', toSide: 'e' },
          { id: 'between-notes', fromId: note.id, toId: other.id, fromSide: 's', toSide: 'n' },
        ];
      });

      const outcome = await cutSheets(ctx, ['a'], 'Structure', 1_700_000_000_000);

      const disk = await reopened();
      expect(disk.order.byScene[CHAPTER]).toEqual(['b', 'c']);
      expect(disk.desk.items.map((item) => item.id)).toEqual([note.id, other.id]);
      expect(disk.desk.links.map((link) => link.id)).toEqual(['between-notes']);
      expect(ctx.lookup.has('a')).toBe(false);
      const entries = await store.loadCut(folder());
      expect(entries).toHaveLength(1);
      expect(entries[0]).toMatchObject({ kind: 'sheet', origin: 'Structure', cutAt: 1_700_000_000_000, payload: { id: 'a', stackId: null } });
      expect(outcome.cutList).toEqual(entries);
    });

    it('keeps the other sheets of the paper on the desk when they are filed nowhere else', async () => {
      await addSheets({ id: 'a', stackId: 's' }, { id: 'b', stackId: 's' }, { id: 'c', stackId: 's' });
      await setBook((book) => {
        book.order.byScene[CHAPTER] = ['a'];
        book.desk.items = [paper(40, 60, 'a', 'b', 'c')];
      });
      await cutSheets(ctx, ['a'], 'Structure');
      expect((await reopened()).desk.items.map((item) => [item.x, item.y, item.sheetId, item.sheetIds])).toEqual([[40, 60, 'b', ['b', 'c']]]);
    });

    it('sets the removal time as completion of a sheet still unfinished, one time for all', async () => {
      await store.saveSheet(folder(), { ...typedSheet('open', 'half'), completedAt: null });
      await addSheets({ id: 'done' });
      await setBook((book) => {
        book.order.unsorted = ['open', 'done'];
      });
      await cutSheets(ctx, ['open', 'done'], 'Unsorted', 42);
      const byId = Object.fromEntries((await store.loadCut(folder())).map((entry) => [entry.payload.id, entry]));
      expect(byId.open).toMatchObject({ cutAt: 42, payload: { completedAt: 42 } });
      expect(byId.done).toMatchObject({ cutAt: 42, payload: { completedAt: typedSheet('x', '').completedAt } });
      expect((await reopened()).order.unsorted).toEqual([]);
    });

    it('skips a missing sheet: it stays filed, but its desk paper leaves the desk', async () => {
      await addSheets({ id: 'a' });
      await setBook((book) => {
        book.order.unsorted = ['a', 'gone'];
        book.desk.items = [paper(10, 10, 'gone')];
      });
      const outcome = await cutSheets(ctx, ['a', 'gone'], 'Unsorted');
      expect(outcome.skippedSheetIds).toEqual(['gone']);
      const disk = await reopened();
      expect(disk.order.unsorted).toEqual(['gone']);
      expect(disk.desk.items).toEqual([]);
      expect((await store.loadCut(folder())).map((entry) => entry.payload.id)).toEqual(['a']);
    });

    it('does nothing for an empty list', async () => {
      expect((await cutSheets(ctx, [], 'Desk')).changed).toBe(false);
      expect(await store.loadCut(folder())).toEqual([]);
    });
  });

  describe('stack lookup', () => {
    const sheetReads = (): string[] =>
      ws.runner.calls.filter((call) => call.command === 'ws_read' && String(call.args.rel).includes('/sheets/')).map((call) => String(call.args.rel));

    /** The book as the next opening finds it, in a store that knows nothing of it yet. */
    async function lookupOfReopened(): Promise<Record<string, string | null>> {
      const fresh = await LibraryStore.openWith(ws.backend, (error) => errors.push(error), { focusTarget: null });
      const book = (await fresh.loadBook(ctx.book.book.id))!;
      ws.runner.calls.length = 0;
      const lookup = await buildStackLookup(fresh, book);
      fresh.close();
      return Object.fromEntries(lookup);
    }

    beforeEach(async () => {
      await addSheets({ id: 'filed', stackId: 's' }, { id: 'desk-only', stackId: 't' }, { id: 'loose' }, { id: 'damaged', stackId: 's' });
      ctx.book.order.unsorted = ['filed', 'loose', 'gone', 'damaged'];
      ctx.book.desk.items = [paper(0, 0, 'desk-only', 'missing-too'), paper(5, 5, 'filed')];
      await store.saveOrder(folder(), ctx.book.order, false);
      await store.saveDesk(folder(), ctx.book.desk, false);
      store.close();
      await ws.backend.write(`${folder()}/.clattern/sheets/damaged.json`, '{"id":"damaged","sheet":');
    });

    it('gives the stacks of filed and desk-only sheets, leaving out missing and damaged records', async () => {
      expect(await lookupOfReopened()).toEqual({ filed: 's', loose: null, 'desk-only': 't' });
      expect(errors).toEqual([expect.objectContaining({ kind: 'set-aside', steps: [expect.objectContaining({ path: `${folder()}/.clattern/sheets/damaged.json` })] })]);
    });

    it('reads only the desk-only sheets once the book summary is current', async () => {
      await lookupOfReopened();
      expect(await lookupOfReopened()).toEqual({ filed: 's', loose: null, 'desk-only': 't' });
      expect(sheetReads()).toEqual([`${folder()}/.clattern/sheets/desk-only.json`]);
    });
  });
});
