import { describe, expect, it } from 'vitest';
import { newPaper, type Desk, type SheetOrder } from '../../model';
import { entryMessage, ENTRY_MESSAGES, fileBackLiveSheet, fileEjectedSheet, sessionCrumbs, stackPlaceOf, type TypewriterSession } from './session-record';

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

describe('fileEjectedSheet', () => {
  it.each([
    { name: 'a loose session files at the end of Unsorted', s: session(), unsorted: ['old', 'live'], chapter: undefined },
    { name: 'a chapter session files at the end of its chapter', s: session({ fromChapter: true, sceneId: 'ch' }), unsorted: ['old'], chapter: ['c1', 'live'] },
    { name: 'a scene session not from a chapter files in Unsorted', s: session({ sceneId: 'ch' }), unsorted: ['old', 'live'], chapter: ['c1'] },
  ])('$name', ({ s, unsorted, chapter }) => {
    const start = order(['old'], { ch: ['c1'] });
    const filed = fileEjectedSheet(start, { items: [], links: [] }, s, 'live');
    expect(filed.order.unsorted).toEqual(unsorted);
    expect(filed.order.byScene.ch).toEqual(chapter ?? ['c1']);
    expect(start).toEqual(order(['old'], { ch: ['c1'] }));
  });

  it('never files a sheet twice in its list', () => {
    const filed = fileEjectedSheet(order(['live']), { items: [], links: [] }, session(), 'live');
    expect(filed.order.unsorted).toEqual(['live']);
  });

  it('shows one ejected sheet alone on the desk paper, and the session stack once it has two', () => {
    const { desk, itemId } = deskWith(['first']);
    const desky = session({ mode: 'probe', fromDesk: true, deskItemId: itemId, liveSheetId: 'first', sessionStackSheetIds: ['first'] });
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
    { name: 'a written chapter sheet goes back to its chapter', s: session({ fromChapter: true, sceneId: 'ch' }), text: true, unsorted: [], chapter: ['c1', 'live'], paper: ['other'] },
    { name: 'a written loose sheet goes to Unsorted', s: session(), text: true, unsorted: ['live'], chapter: ['c1'], paper: ['other'] },
    { name: 'a written desk sheet goes back onto its paper', s: session({ mode: 'probe', fromDesk: true, deskItemId: itemId }), text: true, unsorted: [], chapter: ['c1'], paper: ['other', 'live'] },
    { name: 'a blank sheet stays unfiled', s: session({ fromChapter: true, sceneId: 'ch' }), text: false, unsorted: [], chapter: ['c1'], paper: ['other'] },
  ])('$name', ({ s, text, unsorted, chapter, paper }) => {
    const filed = fileBackLiveSheet(order([], { ch: ['c1'] }), desk, s, text);
    expect(filed.order.unsorted).toEqual(unsorted);
    expect(filed.order.byScene.ch).toEqual(chapter);
    const item = filed.desk.items[0]!;
    expect(item.sheetIds ?? [item.sheetId]).toEqual(paper);
  });

  it('leaves a sheet that is filed already where it is', () => {
    const filed = fileBackLiveSheet(order(['live']), { items: [], links: [] }, session({ fromChapter: true, sceneId: 'ch' }), true);
    expect(filed.orderChanged || filed.deskChanged).toBe(false);
  });
});

describe('entry texts', () => {
  it('names where the sheet goes on eject', () => {
    expect(entryMessage({ fromDesk: true })).toBe(ENTRY_MESSAGES.desk);
    expect(entryMessage({ fromChapter: true })).toBe('Eject \u2014 the sheet stays in this chapter. Set aside \u2014 back to Structure.');
    expect(entryMessage({})).toBe('Eject \u2014 the sheet goes to Unsorted. Set aside \u2014 the same.');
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
