import { describe, expect, it } from 'vitest';
import { newPaper, newSheetRecord, type Desk, type SheetOrder, type SheetRecord, type StructureNode } from '../../model';
import {
  carriageOnEntry,
  entryMessage,
  ENTRY_MESSAGES,
  fileBackLiveSheet,
  fileEjectedSheet,
  sessionCrumbs,
  sessionHome,
  stackPlaceOf,
  type TypewriterSession,
} from './session-record';

function session(overrides: Partial<TypewriterSession> = {}): TypewriterSession {
  return {
    bookId: 'b',
    mode: 'scene',
    sceneId: null,
    liveSheetId: 'live',
    deskItemId: null,
    fromDesk: false,
    fromChapter: false,
    sessionStackId: null,
    sessionStackSheetIds: [],
    upcomingStackSheetIds: [],
    home: { kind: 'unsorted' },
    lastFiledId: null,
    wordsEjected: 0,
    ...overrides,
  };
}

function order(unsorted: string[] = [], byScene: Record<string, string[]> = {}): SheetOrder {
  return { unsorted, byScene };
}

function deskWith(sheetIds: string[]): { desk: Desk; itemId: string } {
  const paper = newPaper(10, 10, sheetIds[0]!);
  if (sheetIds.length > 1) paper.sheetIds = sheetIds;
  return { desk: { items: [paper], links: [] }, itemId: paper.id };
}

describe('stackPlaceOf', () => {
  const stacks: Record<string, string> = { a: 's', b: 's', c: 's', x: 't' };
  const lookup = (id: string) => stacks[id] ?? null;

  it('splits the run of the sheet stack around it, wherever the run lies', () => {
    const inUnsorted = stackPlaceOf(order(['z', 'a', 'b', 'c', 'x']), { items: [], links: [] }, null, 'b', 's', lookup);
    expect(inUnsorted).toEqual({ stackId: 's', before: ['a'], after: ['c'] });
    const inChapter = stackPlaceOf(order([], { ch: ['a', 'b', 'c'] }), { items: [], links: [] }, null, 'a', 's', lookup);
    expect(inChapter).toEqual({ stackId: 's', before: [], after: ['b', 'c'] });
  });

  it('finds a stack that lies only on the desk paper it was taken from', () => {
    const { desk, itemId } = deskWith(['a', 'b', 'c']);
    expect(stackPlaceOf(order(), desk, itemId, 'c', 's', lookup)).toEqual({ stackId: 's', before: ['a', 'b'], after: [] });
  });

  it('gives no stack for a loose sheet', () => {
    expect(stackPlaceOf(order(['a']), { items: [], links: [] }, null, 'a', null, lookup)).toEqual({ stackId: null, before: [], after: [] });
  });
});

const inChapter = { kind: 'chapter', chapterId: 'ch' } as const;

describe('fileEjectedSheet', () => {
  it.each([
    { name: 'a loose session files a fresh sheet at the end of Unsorted', s: session(), id: 'live', unsorted: ['old', 'live'], chapter: ['c1', 'c2'] },
    { name: 'a chapter session files a fresh sheet at the end of its chapter', s: session({ home: inChapter, sceneId: 'ch' }), id: 'live', unsorted: ['old'], chapter: ['c1', 'c2', 'live'] },
    {
      name: 'a fresh sheet goes right after the sheet the session filed last, so the session stays together',
      s: session({ home: inChapter, sceneId: 'ch', lastFiledId: 'c1' }),
      id: 'live',
      unsorted: ['old'],
      chapter: ['c1', 'live', 'c2'],
    },
    { name: 'a chapter sheet ejected from a loose session stays in its chapter', s: session(), id: 'c1', unsorted: ['old'], chapter: ['c1', 'c2'] },
    { name: 'a sheet is never filed twice in its list', s: session(), id: 'old', unsorted: ['old'], chapter: ['c1', 'c2'] },
  ])('$name', ({ s, id, unsorted, chapter }) => {
    const start = order(['old'], { ch: ['c1', 'c2'] });
    const filed = fileEjectedSheet(start, { items: [], links: [] }, s, id);
    expect(filed.order.unsorted).toEqual(unsorted);
    expect(filed.order.byScene.ch).toEqual(chapter);
    expect(start).toEqual(order(['old'], { ch: ['c1', 'c2'] }));
  });

  it('shows one ejected sheet alone on the desk paper, and the session stack once it has two', () => {
    const { desk, itemId } = deskWith(['first']);
    const desky = session({ mode: 'probe', fromDesk: true, home: { kind: 'desk' }, deskItemId: itemId, liveSheetId: 'first', sessionStackSheetIds: ['first'] });
    const once = fileEjectedSheet(order(), desk, desky, 'first');
    expect(once.desk.items[0]).toMatchObject({ sheetId: 'first' });
    expect(once.desk.items[0]!.sheetIds).toBeUndefined();
    const twice = fileEjectedSheet(order(), once.desk, { ...desky, sessionStackId: 's', sessionStackSheetIds: ['first', 'second'] }, 'second');
    expect(twice.desk.items[0]).toMatchObject({ sheetId: 'first', sheetIds: ['first', 'second'] });
    expect(twice.orderChanged).toBe(false);
  });

  it('keeps the stack sheets not yet fed on the desk paper, after the ejected ones', () => {
    const { desk, itemId } = deskWith(['a', 'b', 'c', 'd']);
    const midway = session({
      mode: 'probe',
      fromDesk: true,
      home: { kind: 'desk' },
      deskItemId: itemId,
      liveSheetId: 'b',
      sessionStackId: 's',
      sessionStackSheetIds: ['a', 'b'],
      upcomingStackSheetIds: ['c', 'd'],
    });
    expect(fileEjectedSheet(order(), desk, midway, 'b').desk.items[0]!.sheetIds).toEqual(['a', 'b', 'c', 'd']);
  });
});

describe('fileBackLiveSheet', () => {
  const { desk, itemId } = deskWith(['other']);
  it.each([
    { name: 'a written chapter sheet goes back to its chapter', s: session({ home: inChapter, sceneId: 'ch' }), text: true, unsorted: [], chapter: ['c1', 'live'], paper: ['other'] },
    { name: 'a written loose sheet goes to Unsorted', s: session(), text: true, unsorted: ['live'], chapter: ['c1'], paper: ['other'] },
    {
      name: 'a written desk sheet goes back onto its paper',
      s: session({ mode: 'probe', fromDesk: true, home: { kind: 'desk' }, deskItemId: itemId }),
      text: true,
      unsorted: [],
      chapter: ['c1'],
      paper: ['other', 'live'],
    },
    { name: 'a blank sheet stays unfiled', s: session({ home: inChapter, sceneId: 'ch' }), text: false, unsorted: [], chapter: ['c1'], paper: ['other'] },
  ])('$name', ({ s, text, unsorted, chapter, paper }) => {
    const filed = fileBackLiveSheet(order([], { ch: ['c1'] }), desk, s, text);
    expect(filed.order.unsorted).toEqual(unsorted);
    expect(filed.order.byScene.ch).toEqual(chapter);
    const item = filed.desk.items[0]!;
    expect(item.sheetIds ?? [item.sheetId]).toEqual(paper);
  });

  it('leaves a sheet that is filed already where it is', () => {
    const filed = fileBackLiveSheet(order(['live']), { items: [], links: [] }, session({ home: inChapter, sceneId: 'ch' }), true);
    expect(filed.orderChanged || filed.deskChanged).toBe(false);
  });
});

describe('entry texts', () => {
  it('names where the sheet goes on eject', () => {
    expect(entryMessage({ kind: 'desk' })).toBe(ENTRY_MESSAGES.desk);
    expect(entryMessage(inChapter)).toBe('Eject \u2014 the sheet stays in this chapter. Set aside \u2014 back to Structure.');
    expect(entryMessage({ kind: 'unsorted' })).toBe('Eject \u2014 the sheet goes to Unsorted. Set aside \u2014 the same.');
  });

  it('shows the chapter with its part in the crumbs, or Probe', () => {
    const structure = [
      { id: 'p', kind: 'part' as const, title: 'One', intent: '', change: '', parentId: null, order: 0 },
      { id: 'c', kind: 'scene' as const, title: 'Opening', intent: '', change: '', parentId: 'p', order: 1 },
    ];
    expect(sessionCrumbs(structure, 'c')).toBe('\u00b7 One \u00b7 Opening');
    expect(sessionCrumbs(structure, null)).toBe('\u00b7 Probe');
  });
});

describe('sessionHome', () => {
  const structure: StructureNode[] = [{ id: 'ch', kind: 'scene', title: 'Well', intent: '', change: '', parentId: null, order: 0 }];
  const filed = order(['u1'], { ch: ['c1'] });
  it.each([
    { name: 'a chapter sheet belongs to its chapter, whatever scene is typed for', sheet: 'c1', scene: null, options: {}, home: inChapter },
    { name: 'an Unsorted sheet stays in Unsorted, though it was once typed for a chapter', sheet: 'u1', scene: 'ch', options: {}, home: { kind: 'unsorted' } },
    { name: 'a fresh sheet typed for a chapter, as the crumbs show, belongs to it', sheet: 'new', scene: 'ch', options: {}, home: inChapter },
    { name: 'a fresh loose sheet belongs to Unsorted', sheet: 'new', scene: null, options: {}, home: { kind: 'unsorted' } },
    { name: 'a scene that is no chapter of the book gives Unsorted', sheet: 'new', scene: 'gone', options: {}, home: { kind: 'unsorted' } },
    { name: 'a sheet taken from the desk goes back to its paper', sheet: 'c1', scene: null, options: { fromDesk: true }, home: { kind: 'desk' } },
  ])('$name', ({ sheet, scene, options, home }) => {
    expect(sessionHome(filed, structure, options, sheet, scene)).toEqual(home);
  });
});

describe('carriageOnEntry', () => {
  const machine = { leftMargin: 10, lineSpacing: 1.5 };
  const lastPlace = { sheetId: 'last', row: 0, col: 54 };
  function sheet(id: string, rows: number[], extra: Partial<SheetRecord> = {}): SheetRecord {
    const record = { ...newSheetRecord({ cols: 82, rows: 40 }), id, ...extra };
    record.sheet.cells = rows.map((row) => ({ row, col: 12, strikes: [{ char: 'a', weight: 1, dx: 0, dy: 0, rot: 0, opacity: 1, color: 'black' as const }] }));
    return record;
  }
  it.each([
    { name: 'a blank sheet added to a chapter goes in as a freshly fed sheet, not where the last one stopped', record: sheet('new', []), place: lastPlace, at: { row: 0, col: 10 } },
    { name: 'the book\'s last sheet resumes where it was left', record: sheet('last', [3]), place: lastPlace, at: { row: 0, col: 54 } },
    { name: 'a new book starts where its last place says', record: sheet('new', []), place: { sheetId: null, row: 6, col: 10 }, at: { row: 6, col: 10 } },
    { name: 'a sheet with text goes in under its last line', record: sheet('typed', [2, 7.5]), place: lastPlace, at: { row: 9, col: 10 } },
    { name: 'a full sheet goes in past its bottom', record: sheet('full', [39.5]), place: lastPlace, at: { row: 40, col: 10 } },
  ])('$name', ({ record, place, at }) => {
    expect(carriageOnEntry(record, place, machine)).toEqual(at);
  });

  it('takes the carriage the machine kept on the sheet', () => {
    const kept = sheet('kept', [3], { machine: { row: 4, col: 33 } as SheetRecord['machine'] });
    expect(carriageOnEntry(kept, lastPlace, machine)).toEqual({ row: 4, col: 33 });
  });
});
