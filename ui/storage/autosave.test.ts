import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SheetRecord } from '../model';
import { HostCommandBackend } from './host-backend';
import { createAutosave, type Autosave } from './autosave';
import { LibraryStore } from './library-store';
import { paginateText } from './text-layout';
import { textOfSheet } from './mirror-format';
import { CrashAfterWrites } from './test-support/failing-backend';
import { useTestWorkspace } from './test-support/workspace';
import type { StorageBackend } from './backend';
import { isStoreNotice } from './store-notices';

describe('automatic save timing', () => {
  let errors: unknown[];
  let store: Autosave;
  let focus: EventTarget;

  beforeEach(async () => {
    errors = [];
    focus = new EventTarget();
    // the store's automatic save, as the store makes it: one save of the writer's changes a pass
    store = createAutosave({ focusTarget: focus, onError: (error) => errors.push(error), save: (persist) => persist() });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  });

  afterEach(() => {
    store.close();
    vi.useRealTimers();
  });

  it('saves once, 1000 ms after the last of ten changes', async () => {
    const runs: number[] = [];
    store.watch(async () => {
      runs.push(Date.now());
    });
    let lastMark = 0;
    for (let i = 0; i < 10; i++) {
      store.markDirty();
      lastMark = Date.now();
      await vi.advanceTimersByTimeAsync(90);
    }
    await vi.advanceTimersByTimeAsync(lastMark + 999 - Date.now());
    expect(runs).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(runs).toEqual([lastMark + 1000]);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(runs).toHaveLength(1);
  });

  it('reports a failing save once and tries again at the periodic check', async () => {
    let attempts = 0;
    store.watch(async () => {
      attempts++;
      if (attempts === 1) throw new Error('disk full');
    });
    store.markDirty();
    await vi.advanceTimersByTimeAsync(1000);
    expect(attempts).toBe(1);
    expect(errors).toEqual([new Error('disk full')]);
    expect(store.dirty).toBe(true);
    await vi.advanceTimersByTimeAsync(5000);
    expect(attempts).toBe(2);
    expect(errors).toHaveLength(1);
    expect(store.dirty).toBe(false);
  });

  it('saves at once when the window loses focus, and never before watch', async () => {
    let runs = 0;
    store.markDirty();
    focus.dispatchEvent(new Event('blur'));
    await vi.advanceTimersByTimeAsync(6000);
    expect(runs).toBe(0);
    store.watch(async () => {
      runs++;
    });
    store.markDirty();
    focus.dispatchEvent(new Event('blur'));
    await vi.advanceTimersByTimeAsync(0);
    expect(runs).toBe(1);
  });

  it('saves typing without a pause at the periodic check, not one save after another', async () => {
    const runs: number[] = [];
    store.watch(async () => {
      runs.push(Date.now());
      await new Promise((resolve) => setTimeout(resolve, 300));
    });
    const start = Date.now();
    // a key every 70 ms for 12 s: the debounce never comes
    for (let t = 0; t < 12_000; t += 70) {
      store.markDirty();
      await vi.advanceTimersByTimeAsync(70);
    }
    expect(runs.map((at) => at - start)).toEqual([5000, 10_000]);
    // the last keys are saved a second after them
    await vi.advanceTimersByTimeAsync(1000);
    expect(runs).toHaveLength(3);
    expect(store.dirty).toBe(false);
  });

  it('makes a running pass save until nothing is due once the program asks for a flush', async () => {
    let release!: () => void;
    let runs = 0;
    store.watch(async () => {
      runs++;
      if (runs === 1) await new Promise<void>((resolve) => (release = resolve));
    });
    store.markDirty();
    await vi.advanceTimersByTimeAsync(1000);
    expect(runs).toBe(1);
    store.markDirty();
    const flushed = store.flush();
    release();
    await flushed;
    expect(runs).toBe(2);
    expect(store.dirty).toBe(false);
  });

  it('shares one flush loop between callers and saves again for changes made meanwhile', async () => {
    let release!: () => void;
    const runs: string[] = [];
    store.watch(async () => {
      runs.push('start');
      if (runs.length === 1) await new Promise<void>((resolve) => (release = resolve));
    });
    store.markDirty();
    const first = store.flush();
    const second = store.flush();
    expect(second).toBe(first);
    await vi.advanceTimersByTimeAsync(0);
    store.markDirty();
    release();
    await first;
    expect(runs).toEqual(['start', 'start']);
    expect(store.flushing).toBeNull();
  });
});

function sheetWith(id: string, text: string): SheetRecord {
  return { id, createdAt: 1, completedAt: 2, sheet: paginateText(text)[0]!.toJSON() as unknown as SheetRecord['sheet'], machine: null, sceneId: null, variantOf: null, ejectedAt: 2, stackId: null };
}

describe('the figures a save gives the book', () => {
  const ws = useTestWorkspace();

  it.each([
    { label: 'a typed sheet in the machine counts, filed nowhere as it is', live: 'only in the machine', count: 1 },
    { label: 'a blank sheet in the machine does not', live: '', count: 0 },
  ])('$label', async ({ live, count }) => {
    const store = await LibraryStore.openWith(ws.backend, () => undefined, { focusTarget: null });
    const book = await store.createBook('Counted');
    const open = (await store.loadBook(book.id))!;
    await store.saveOpenBook({ bookToSave: () => open, liveSheet: async () => ({ record: sheetWith('live', live) }) });
    expect(open.book.sheetCount).toBe(count);
    expect(JSON.parse(await ws.disk('Counted/.clattern/project.json')).sheetCount).toBe(count);
    store.close();
  });
});

describe('the pending marker around a save', () => {
  const ws = useTestWorkspace();

  async function bookWithSheet(backend: StorageBackend, errors: unknown[]) {
    const store = await LibraryStore.openWith(backend, (error) => errors.push(error), { focusTarget: null });
    const book = await store.createBook('Book');
    await store.saveSheet('Book', sheetWith('s1', 'saved before'));
    const open = (await store.loadBook(book.id))!;
    open.order.unsorted.push('s1');
    await store.saveOpenBook({ bookToSave: () => open });
    store.close();
    return book.id;
  }

  it('exists while the save runs and is gone after it', async () => {
    const errors: unknown[] = [];
    const id = await bookWithSheet(ws.backend, errors);
    const store = await LibraryStore.openWith(ws.backend, (error) => errors.push(error), { focusTarget: null });
    const open = (await store.loadBook(id))!;
    let seenDuring: string | null = null;
    store.watch({
      bookToSave: () => open,
      liveSheet: async () => {
        seenDuring = await ws.disk('Book/.clattern/pending.json');
        return null;
      },
    });
    store.markDirty();
    await store.flush();
    store.close();
    expect(JSON.parse(seenDuring!).paths).toContain('Book/.clattern/project.json');
    expect(await ws.backend.exists('Book/.clattern/pending.json')).toBe(false);
    expect(errors).toEqual([]);
  });

  it('reports an interrupted save at every opening until a save completes', async () => {
    const errors: unknown[] = [];
    const id = await bookWithSheet(ws.backend, errors);
    await ws.backend.write('Book/.clattern/pending.json', JSON.stringify({ at: 1, paths: ['Book/.clattern/project.json'] }));
    await ws.backend.write('Book/.clattern/project.json', (await ws.disk('Book/.clattern/project.json')).replace('"Book"', '"Book!"'));
    const interrupted = (error: unknown) => isStoreNotice(error) && error.kind === 'interrupted-save' && error.folder === 'Book';
    for (let opening = 1; opening <= 2; opening++) {
      const store = await LibraryStore.openWith(ws.backend, (error) => errors.push(error), { focusTarget: null });
      await store.loadBook(id);
      expect(errors.filter(interrupted)).toHaveLength(opening);
    }
    const store = await LibraryStore.openWith(ws.backend, (error) => errors.push(error), { focusTarget: null });
    const open = (await store.loadBook(id))!;
    store.watch({ bookToSave: () => open });
    store.markDirty();
    await store.flush();
    store.close();
    await store.loadBook(id);
    expect(errors.filter(interrupted)).toHaveLength(3);
    expect(await ws.backend.exists('Book/.clattern/pending.json')).toBe(false);
  });

  it('keeps the changes due and reports when the marker itself cannot be written', async () => {
    const errors: unknown[] = [];
    const id = await bookWithSheet(ws.backend, errors);
    const failing: StorageBackend = Object.create(ws.backend, {
      write: { value: (path: string, text: string) => (path.endsWith('pending.json') ? Promise.reject(new Error('read-only')) : ws.backend.write(path, text)) },
    });
    const store = await LibraryStore.openWith(failing, (error) => errors.push(error), { focusTarget: null });
    await store.loadBook(id);
    let runs = 0;
    store.watch({
      bookToSave: () => {
        runs++;
        return null;
      },
    });
    store.markDirty();
    await expect(store.flush()).rejects.toThrow('read-only');
    store.close();
    expect(runs).toBe(0);
    expect(store.dirty).toBe(true);
    expect(errors).toEqual([new Error('read-only')]);
  });

  it('after a crash at any write of a save, the next opening reports it when records are out of step and nothing saved before is lost', async () => {
    const setupErrors: unknown[] = [];
    const id = await bookWithSheet(ws.backend, setupErrors);
    // a dry run counts the writes of one save and where the record files fall among them
    const probe = new CrashAfterWrites(ws.backend, Number.MAX_SAFE_INTEGER);
    const saveOnce = async (backend: CrashAfterWrites, marker: string) => {
      const errors: unknown[] = [];
      const store = await LibraryStore.openWith(backend, (error) => errors.push(error), { focusTarget: null });
      const open = (await store.loadBook(id))!;
      backend.start();
      open.book.promise = marker;
      // every record of the save changes, so a record written without its checksum stands out
      open.journal.entries.unshift({ id: `j-${marker}`, createdAt: 5, text: marker });
      open.structure.push({ id: marker, kind: 'part', title: marker, intent: '', change: '', parentId: null, order: open.structure.length });
      open.order.byScene[marker] = [];
      open.desk.links.push({ id: marker, fromId: 'a', toId: 'b', fromSide: 'e', toSide: 'w' });
      store.watch({ bookToSave: () => open });
      store.markDirty();
      await store.flush()!.catch(() => undefined);
      store.close();
      return errors;
    };
    await saveOnce(probe, 'probe');
    const writes = [...probe.written];
    const recordFiles = ['project.json', 'structure.json', 'order.json', 'desk.json', 'journal.json'].map((name) => `Book/.clattern/${name}`);
    expect(writes[0]).toBe('Book/.clattern/pending.json');

    for (let allowed = 1; allowed < writes.length; allowed++) {
      const crashed = new CrashAfterWrites(ws.backend, allowed);
      const saveErrors = await saveOnce(crashed, `crash-${allowed}`);
      expect(saveErrors).toHaveLength(1);
      const lastWritten = crashed.written.at(-1)!;
      const errors: unknown[] = [];
      const store = await LibraryStore.openWith(ws.backend, (error) => errors.push(error), { focusTarget: null });
      const open = (await store.loadBook(id))!;
      const reported = errors.some((error) => isStoreNotice(error) && error.kind === 'interrupted-save');
      // a record written without its checksum is exactly what the marker is there to catch
      if (recordFiles.includes(lastWritten)) expect(reported, `crash after ${lastWritten}`).toBe(true);
      expect(textOfSheet(await store.loadSheet('Book', 's1')).trim()).toBe('saved before');
      expect(open.order.unsorted).toEqual(['s1']);
      expect(open.book.title).toBe('Book');
      // a complete save afterwards clears the report for good
      store.watch({ bookToSave: () => open });
      store.markDirty();
      await store.flush();
      store.close();
    }
    const finalErrors: unknown[] = [];
    const store = await LibraryStore.openWith(new HostCommandBackend(ws.root, ws.runner.invoke), (error) => finalErrors.push(error), { focusTarget: null });
    await store.loadBook(id);
    expect(finalErrors).toEqual([]);
  }, 120_000);
});
