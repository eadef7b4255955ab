// The session's flows against a real store on real files (the host's own command code)
// and the real engine; the screen is reduced to what the flows call on it.
import { describe, expect, it } from 'vitest';
import { DEFAULT_MACHINE_SETTINGS, sheetText, TypewriterEngine, PageGrid, type EngineEvent } from '../../core';
import { newPaper, newSheetRecord, type OpenBook, type SheetRecord } from '../../model';
import { LibraryStore } from '../../storage';
import { useTestWorkspace } from '../../storage/test-support/workspace';
import { buildStackLookup, cutSheets, restoreCuts } from '../book-actions';
import { initialState, type ControllerState } from '../controller';
import type { TypewriterScreen } from '../typewriter';
import { createSessionFlows, type SessionFlows } from './typewriter-session';

const ws = useTestWorkspace();

interface Rig {
  state: ControllerState;
  engine: TypewriterEngine;
  flows: SessionFlows;
  store: LibraryStore;
  folder: string;
  dispatched: EngineEvent['type'][];
  errors: unknown[];
  type(text: string): void;
  sheet(id: string): Promise<SheetRecord | null>;
}

async function rig(): Promise<Rig> {
  const errors: unknown[] = [];
  const store = await LibraryStore.openWith(ws.backend, (error) => errors.push(error), { focusTarget: null });
  const book = await store.createBook('Tide');
  const open = (await store.loadBook(book.id))!;
  const state = initialState(ws.root);
  state.store = store;
  state.openBook = open;
  const engine = new TypewriterEngine();
  engine.setPageRows(40);
  const dispatched: EngineEvent['type'][] = [];
  const machine = {
    engine,
    settings: { ...DEFAULT_MACHINE_SETTINGS },
    panels: { hideBothPanels: () => undefined },
    setHintShown: () => undefined,
    relayoutMachine: () => engine.setPageRows(40),
    setTexts: () => undefined,
    setWordsEjected: () => undefined,
    refreshPanel: () => undefined,
    dispatchEngineEvents: (events: readonly EngineEvent[]) => dispatched.push(...events.map((event) => event.type)),
  } as unknown as TypewriterScreen;
  const flows = createSessionFlows({
    state,
    machine,
    entryStorage: null,
    showTypewriter: () => {
      state.screen = 'typewriter';
    },
    typewriterReady: () => undefined,
    renderBook: async () => {
      state.screen = 'book';
    },
    ensureStackLookup: async () => {
      for (const [id, stackId] of await buildStackLookup(store, state.openBook!)) if (!state.stackLookup.has(id)) state.stackLookup.set(id, stackId);
    },
    status: () => undefined,
    holdStatus: () => undefined,
    showStorageError: (error) => errors.push(error),
  });
  const folder = open.book.folderName;
  return {
    state,
    engine,
    flows,
    store,
    folder,
    dispatched,
    errors,
    type: (text) => {
      for (const char of text) engine.strike(char);
    },
    sheet: (id) => store.loadSheet(folder, id),
  };
}

/** The program ends (killed or closed) and starts again: the book opens, and the typewriter at its last place. */
async function restartAtLastPlace(r: Rig): Promise<void> {
  const reopened = (await r.store.loadBook(r.state.openBook!.book.id))!;
  r.state.openBook = reopened;
  r.state.session = null;
  r.state.stackLookup.clear();
  await r.flows.enterTypewriter(reopened.book.lastPlace.sceneId, reopened.book.lastPlace.mode, null);
}

async function storedSheet(r: Rig, text: string, stackId: string | null): Promise<SheetRecord> {
  const grid = new PageGrid(82, 40);
  const record = { ...newSheetRecord({ cols: 82, rows: 40 }), completedAt: 1, ejectedAt: 1, stackId };
  [...text].forEach((char, col) => grid.imprint(0, 10 + col, { char, weight: 1, dx: 0, dy: 0, rot: 0, opacity: 1, color: 'black' }));
  record.sheet = grid.toJSON();
  await r.store.saveSheet(r.folder, record);
  return record;
}

const textOf = (record: SheetRecord | null) => (record ? sheetText(PageGrid.fromJSON(record.sheet)).trim() : null);

/** A chapter of the book, saved. */
async function chapterOf(r: Rig): Promise<string> {
  const open = r.state.openBook!;
  open.structure = [{ id: 'c0000000-0000-4000-8000-0000000000c1', kind: 'scene', title: 'Well', intent: '', change: '', parentId: null, order: 0 }];
  await r.store.saveStructure(r.folder, open.structure);
  return open.structure[0]!.id;
}

/** Changes where the open book files its sheets, and saves it. */
async function fileIn(r: Rig, change: (open: OpenBook) => void): Promise<void> {
  change(r.state.openBook!);
  await r.store.saveOrder(r.folder, r.state.openBook!.order);
  await r.store.saveDesk(r.folder, r.state.openBook!.desk);
}

/** "To the typewriter": the book's last place. */
async function resume(r: Rig): Promise<void> {
  const place = r.state.openBook!.book.lastPlace;
  await r.flows.enterTypewriter(place.sceneId, place.mode, null);
}

describe('typewriter session', () => {
  it('files the sheets of a fresh session as one stack from the second eject on, the blank sheet in the machine included', async () => {
    const r = await rig();
    await r.flows.enterTypewriter(null, 'scene', null);
    const first = r.state.session!.liveSheetId;
    r.type('one');
    await r.flows.ejectAndFeed();
    expect(r.state.openBook!.order.unsorted).toEqual([first]);
    expect((await r.sheet(first))!.stackId).toBeNull();
    const second = r.state.session!.liveSheetId;
    r.type('two');
    await r.flows.ejectAndFeed();
    const stackId = r.state.session!.sessionStackId;
    expect(stackId).not.toBeNull();
    expect([(await r.sheet(first))!.stackId, (await r.sheet(second))!.stackId, (await r.sheet(r.state.session!.liveSheetId))!.stackId]).toEqual([stackId, stackId, stackId]);
    expect(r.state.openBook!.order.unsorted).toEqual([first, second]);
    expect([textOf(await r.sheet(first)), textOf(await r.sheet(second))]).toEqual(['one', 'two']);
    expect(JSON.parse(await ws.disk(`${r.folder}/.clattern/order.json`)).unsorted).toEqual([first, second]);
    expect(r.engine.row).toBe(0);
    expect(r.errors).toEqual([]);
  });

  it('files no blank sheet into Unsorted when the writer sets the machine aside after an eject, however often', async () => {
    const r = await rig();
    await r.flows.enterTypewriter(null, 'scene', null);
    r.type('kept');
    await r.flows.ejectAndFeed();
    const kept = r.state.openBook!.order.unsorted;
    for (let round = 0; round < 2; round++) {
      await r.flows.leaveTypewriter();
      await resume(r);
      await r.flows.ejectAndFeed();
    }
    await r.flows.leaveTypewriter();
    expect(r.state.openBook!.order.unsorted).toEqual(kept);
    expect(JSON.parse(await ws.disk(`${r.folder}/.clattern/order.json`)).unsorted).toEqual(kept);
  });

  it('ejects the sheet fed by a running eject when Eject is pressed again before the first is filed', async () => {
    const r = await rig();
    await r.flows.enterTypewriter(null, 'scene', null);
    r.type('one');
    const firstPress = r.flows.ejectAndFeed();
    // the fresh sheet is in the machine at once: the writer types on and presses Eject again
    r.type('two');
    const secondPress = r.flows.ejectAndFeed();
    r.flows.ejectAndFeed();
    await Promise.all([firstPress, secondPress]);
    const filed = r.state.openBook!.order.unsorted;
    expect(await Promise.all(filed.map(async (id) => textOf(await r.sheet(id))))).toEqual(['one', 'two']);
    expect(sheetText(r.engine.sheet).trim()).toBe('');
    expect(r.errors).toEqual([]);
  });

  it('feeds the next sheet of a stack at row 0 and the left margin, then a fresh one in the same stack', async () => {
    const r = await rig();
    const [a, b, c] = [await storedSheet(r, 'aaa', 's'), await storedSheet(r, 'bbb', 's'), await storedSheet(r, 'ccc', 's')];
    r.state.openBook!.order.unsorted = [a.id, b.id, c.id];
    await r.store.saveOrder(r.folder, r.state.openBook!.order);
    await r.flows.enterTypewriter(null, 'scene', b.id);
    expect(r.state.session).toMatchObject({ sessionStackId: 's', sessionStackSheetIds: [a.id], upcomingStackSheetIds: [c.id] });
    // the stack keeps its place and its order while its sheets go through the machine
    expect(r.state.openBook!.order.unsorted).toEqual([a.id, b.id, c.id]);
    await r.flows.ejectAndFeed();
    expect(r.state.session!.liveSheetId).toBe(c.id);
    expect([r.engine.row, r.engine.col, sheetText(r.engine.sheet).trim()]).toEqual([0, 10, 'ccc']);
    expect(r.state.openBook!.order.unsorted).toEqual([a.id, b.id, c.id]);
    await r.flows.ejectAndFeed();
    const fresh = r.state.session!.liveSheetId;
    expect([a.id, b.id, c.id]).not.toContain(fresh);
    expect((await r.sheet(fresh))!.stackId).toBe('s');
    expect(r.state.openBook!.order.unsorted).toEqual([a.id, b.id, c.id]);
  });

  it('saves the sheet in the machine without completing it, and leaving from Unsorted files it there', async () => {
    const r = await rig();
    await r.flows.enterTypewriter(null, 'scene', null);
    r.type('draft');
    await r.flows.saveLiveSheet();
    const live = (await r.sheet(r.state.session!.liveSheetId))!;
    expect([textOf(live), live.completedAt, live.machine?.col]).toEqual(['draft', null, 15]);
    await r.flows.leaveTypewriter();
    expect(r.state.openBook!.order.unsorted).toEqual([live.id]);
    expect([r.state.space, r.state.leaf, r.state.screen]).toEqual(['manuscript', 'unsorted', 'book']);
  });

  it('keeps a chapter sheet in its place in the chapter while it is in the machine, when it is set aside, and when another sheet is opened', async () => {
    const r = await rig();
    const chapter = 'chapter-1';
    const stored = await storedSheet(r, 'in chapter', null);
    r.state.openBook!.order.byScene[chapter] = ['before', stored.id, 'after'];
    await r.store.saveOrder(r.folder, r.state.openBook!.order);
    await r.flows.enterTypewriter(chapter, 'scene', stored.id, { fromChapter: true });
    expect(r.state.openBook!.order.byScene[chapter]).toEqual(['before', stored.id, 'after']);
    r.type(' more');
    await r.flows.leaveTypewriter();
    expect(r.state.openBook!.order.byScene[chapter]).toEqual(['before', stored.id, 'after']);
    expect(JSON.parse(await ws.disk(`${r.folder}/.clattern/order.json`)).byScene[chapter]).toEqual(['before', stored.id, 'after']);
    const other = await storedSheet(r, 'loose', null);
    await r.flows.enterTypewriter(null, 'scene', other.id);
    expect(r.state.openBook!.order.byScene[chapter]).toEqual(['before', stored.id, 'after']);
  });

  it('files the written sheet as Eject would when Insert puts a blank one in, and only inserts on a blank sheet', async () => {
    const r = await rig();
    await r.flows.enterTypewriter(null, 'scene', null);
    const written = r.state.session!.liveSheetId;
    r.type('keep me');
    await r.flows.insertPaper();
    expect(textOf(await r.sheet(written))).toBe('keep me');
    expect(r.state.openBook!.order.unsorted).toEqual([written]);
    const blank = r.state.session!.liveSheetId;
    await r.flows.insertPaper();
    expect(r.state.session!.liveSheetId).toBe(blank);
    expect(r.state.openBook!.order.unsorted).toEqual([written]);
  });

  it('keeps an ejected sheet whose filing failed and files it with the next save', async () => {
    const r = await rig();
    await r.flows.enterTypewriter(null, 'scene', null);
    const first = r.state.session!.liveSheetId;
    r.type('hold on');
    const realSave = r.store.saveSheet.bind(r.store);
    let fail = true;
    r.store.saveSheet = (folder, sheet, mirror) => (fail && sheet.id === first ? Promise.reject(new Error('disk gone')) : realSave(folder, sheet, mirror));
    await r.flows.ejectAndFeed();
    expect(r.errors).toHaveLength(1);
    expect(r.engine.hasPaper).toBe(true);
    fail = false;
    r.type('next');
    await r.flows.saveLiveSheet();
    expect(textOf(await r.sheet(first))).toBe('hold on');
    expect(r.state.openBook!.order.unsorted).toEqual([first]);
  });

  describe('a sheet stays where the writer put it', () => {
    it('files a chapter sheet resumed with "To the typewriter" in its chapter where it stood, and the next sheet right after it', async () => {
      const r = await rig();
      const chapter = await chapterOf(r);
      const page = await storedSheet(r, 'chapter page', null);
      await fileIn(r, (open) => (open.order.byScene[chapter] = [page.id, 'later']));
      await r.flows.enterTypewriter(chapter, 'scene', page.id, { fromChapter: true });
      r.type(' more');
      await r.flows.leaveTypewriter();
      await resume(r);
      expect(r.state.session!.liveSheetId).toBe(page.id);
      r.type(' again');
      await r.flows.ejectAndFeed();
      const next = r.state.session!.liveSheetId;
      r.type('next page');
      await r.flows.ejectAndFeed();
      expect(r.state.openBook!.order).toEqual({ byScene: { [chapter]: [page.id, next, 'later'] }, unsorted: [] });
      expect(JSON.parse(await ws.disk(`${r.folder}/.clattern/order.json`)).byScene[chapter]).toEqual([page.id, next, 'later']);
    });

    it('keeps a sheet that lies on the desk and in a chapter in its chapter when it is opened from the desk', async () => {
      const r = await rig();
      const chapter = await chapterOf(r);
      const page = await storedSheet(r, 'both', null);
      const paper = newPaper(40, 40, page.id);
      await fileIn(r, (open) => {
        open.order.byScene[chapter] = [page.id];
        open.desk.items = [paper];
      });
      await r.flows.enterTypewriter(null, 'probe', page.id, { deskItemId: paper.id, fromDesk: true });
      r.type(' typed');
      await r.flows.ejectAndFeed();
      await r.flows.leaveTypewriter();
      expect(r.state.openBook!.order.byScene[chapter]).toEqual([page.id]);
      expect(r.state.openBook!.desk.items[0]!.sheetId).toBe(page.id);
    });

    it('keeps a chapter\'s only sheet in its chapter through a round trip from the continue card', async () => {
      const r = await rig();
      const chapter = await chapterOf(r);
      await r.flows.enterTypewriter(chapter, 'scene', null);
      const page = r.state.session!.liveSheetId;
      r.type('the only page');
      await r.flows.leaveTypewriter();
      expect(r.state.openBook!.order.byScene[chapter]).toEqual([page]);
      await resume(r);
      await r.flows.leaveTypewriter();
      expect(r.state.openBook!.order).toEqual({ byScene: { [chapter]: [page] }, unsorted: [] });
      expect(r.state.space).toBe('structure');
    });
  });

  it('puts a blank sheet added to a chapter in at the top and the left margin, not where the last sheet stopped', async () => {
    const r = await rig();
    const chapter = await chapterOf(r);
    await r.flows.enterTypewriter(chapter, 'scene', null);
    r.type('x'.repeat(44));
    await r.flows.leaveTypewriter();
    expect(r.state.openBook!.book.lastPlace).toMatchObject({ col: 54 });
    const blank = { ...newSheetRecord({ cols: 82, rows: 40 }), sceneId: chapter };
    await r.store.saveSheet(r.folder, blank);
    await fileIn(r, (open) => open.order.byScene[chapter]!.push(blank.id));
    await r.flows.enterTypewriter(chapter, 'scene', blank.id, { fromChapter: true });
    expect([r.engine.row, r.engine.col]).toEqual([0, 10]);
  });

  it('never takes a sheet moved to Cut back into the machine, and a restore of it leaves what was typed since', async () => {
    const r = await rig();
    await r.flows.enterTypewriter(null, 'scene', null);
    const blank = r.state.session!.liveSheetId;
    // struck once, so that setting it aside files it
    r.type('.');
    await r.flows.leaveTypewriter();
    expect(r.state.openBook!.order.unsorted).toEqual([blank]);
    const cut = await cutSheets({ store: r.store, book: r.state.openBook!, lookup: r.state.stackLookup }, [blank], 'Unsorted');
    r.state.cutList = cut.cutList!;
    await resume(r);
    const typed = r.state.session!.liveSheetId;
    expect(typed).not.toBe(blank);
    r.type('A sentence.');
    await r.flows.ejectAndFeed();
    await restoreCuts({ store: r.store, book: r.state.openBook!, cutList: r.state.cutList }, r.state.cutList.map((entry) => entry.id));
    expect(textOf(await r.sheet(typed))).toBe('A sentence.');
    const filed = r.state.openBook!.order.unsorted;
    expect(filed).toContain(typed);
    expect(new Set(filed).size).toBe(filed.length);
  });

  it.each([
    { name: 'in Unsorted', chapter: null },
    { name: 'in a chapter', chapter: 'chapter-9' },
  ])('goes on with the stack a session began on after a restart, $name', async ({ chapter }) => {
    const r = await rig();
    const [a, b, c] = [await storedSheet(r, 'aaa', 's'), await storedSheet(r, 'bbb', 's'), await storedSheet(r, 'ccc', 's')];
    const ids = [a.id, b.id, c.id];
    if (chapter) r.state.openBook!.order.byScene[chapter] = ids;
    else r.state.openBook!.order.unsorted = ids;
    await r.store.saveOrder(r.folder, r.state.openBook!.order);
    await r.flows.enterTypewriter(chapter, 'scene', c.id, chapter ? { fromChapter: true } : {});
    await r.flows.ejectAndFeed();
    const typedBefore = r.state.session!.liveSheetId;
    r.type('before the restart');
    await r.flows.saveLiveSheet();
    await restartAtLastPlace(r);
    expect(r.state.session).toMatchObject({ liveSheetId: typedBefore, sessionStackId: 's' });
    r.type(' and after');
    await r.flows.ejectAndFeed();
    const next = r.state.session!.liveSheetId;
    expect([(await r.sheet(typedBefore))!.stackId, (await r.sheet(next))!.stackId]).toEqual(['s', 's']);
    expect(textOf(await r.sheet(typedBefore))).toBe('before the restart and after');
    const list = chapter ? r.state.openBook!.order.byScene[chapter] : r.state.openBook!.order.unsorted;
    expect(list).toEqual([...ids, typedBefore]);
    expect(r.errors).toEqual([]);
  });

  it('goes on after a restart with the one sheet a session had ejected in a chapter, and stacks both at the next eject', async () => {
    const r = await rig();
    r.state.openBook!.order.byScene['chapter-9'] = [];
    await r.store.saveOrder(r.folder, r.state.openBook!.order);
    await r.flows.enterTypewriter('chapter-9', 'scene', null, { fromChapter: true });
    r.type('one');
    await r.flows.ejectAndFeed();
    const [first] = r.state.openBook!.order.byScene['chapter-9']!;
    const typedBefore = r.state.session!.liveSheetId;
    r.type('two');
    await r.flows.saveLiveSheet();
    await restartAtLastPlace(r);
    expect(r.state.session).toMatchObject({ liveSheetId: typedBefore, sessionStackSheetIds: [first] });
    await r.flows.ejectAndFeed();
    expect(r.state.openBook!.order.byScene['chapter-9']).toEqual([first, typedBefore]);
    const stacks = [(await r.sheet(first!))!.stackId, (await r.sheet(typedBefore))!.stackId, (await r.sheet(r.state.session!.liveSheetId))!.stackId];
    expect(stacks[0]).not.toBeNull();
    expect(new Set(stacks).size).toBe(1);
    expect(r.errors).toEqual([]);
  });

  it('keeps typing that no save reached in the keystroke log, and it is back on the sheet when the book opens again', async () => {
    const r = await rig();
    await r.flows.enterTypewriter(null, 'scene', null);
    const live = r.state.session!.liveSheetId;
    r.type('saved ');
    await r.flows.saveLiveSheet();
    for (const char of 'only in the log') r.flows.recordKeystrokes(r.engine.strike(char));
    await new Promise((resolve) => setTimeout(resolve, 600));
    await r.store.keystrokesWritten();
    // the program is killed: nothing more is saved, the next run opens the book
    const next = await LibraryStore.openWith(ws.backend, (error) => r.errors.push(error), { focusTarget: null });
    await next.loadBook(r.state.openBook!.book.id);
    const sheet = (await next.loadSheet(r.folder, live))!;
    expect(textOf(sheet)).toBe('saved only in the log');
    expect(sheet.machine).toMatchObject({ row: r.engine.row, col: r.engine.col });
    expect(next.takeRecoveredTyping(r.folder)).toEqual([live]);
    expect(r.errors).toEqual([]);
  });
});
