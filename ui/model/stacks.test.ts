import { describe, expect, it } from 'vitest';
import {
  chooseStackId,
  expandToStacks,
  groupSheetsByStack,
  placeGlued,
  sheetsAfter,
  sheetsBefore,
  stackRunAround,
  stackLookupFrom,
  stackRunInLists,
} from './index';

const stacks: Record<string, string> = { a: 's1', b: 's1', d: 's1', e: 's2', f: 's2' };
const stackOf = (id: string): string | null => stacks[id] ?? null;

describe('groupSheetsByStack', () => {
  it.each([
    {
      name: 'the same stack in two separated runs forms two groups',
      ids: ['a', 'b', 'c', 'd'],
      expected: [
        { kind: 'stack', stackId: 's1', sheetIds: ['a', 'b'] },
        { kind: 'single', sheetIds: ['c'] },
        { kind: 'stack', stackId: 's1', sheetIds: ['d'] },
      ],
    },
    {
      name: 'neighbouring stacks stay apart',
      ids: ['a', 'e', 'f', 'b'],
      expected: [
        { kind: 'stack', stackId: 's1', sheetIds: ['a'] },
        { kind: 'stack', stackId: 's2', sheetIds: ['e', 'f'] },
        { kind: 'stack', stackId: 's1', sheetIds: ['b'] },
      ],
    },
    { name: 'loose sheets are one group each', ids: ['c', 'x'], expected: [{ kind: 'single', sheetIds: ['c'] }, { kind: 'single', sheetIds: ['x'] }] },
    { name: 'nothing gives nothing', ids: [], expected: [] },
  ])('$name', ({ ids, expected }) => {
    expect(groupSheetsByStack(ids, stackOf)).toEqual(expected);
  });
});

describe('runs and neighbours', () => {
  const list = ['c', 'a', 'b', 'e', 'd', 'x'];
  it.each([
    ['a', ['a', 'b']],
    ['b', ['a', 'b']],
    ['d', ['d']],
    ['e', ['e']],
    ['c', ['c']],
    ['f', ['f']],
  ])('the run around %s is %j', (id, expected) => {
    expect(stackRunAround(list, id, stackOf)).toEqual(expected);
  });

  it('looks for the run in the first list that holds the sheet', () => {
    expect(stackRunInLists([['x'], ['d', 'a'], ['a', 'b']], 'a', stackOf)).toEqual(['d', 'a']);
    expect(stackRunInLists([['x']], 'a', stackOf)).toEqual(['a']);
  });

  it.each([
    ['c', ['a', 'b', 'e', 'd', 'x'], []],
    ['e', ['d', 'x'], ['c', 'a', 'b']],
    ['x', [], ['c', 'a', 'b', 'e', 'd']],
    ['missing', [], []],
  ])('around %s: after %j, before %j', (id, after, before) => {
    expect(sheetsAfter(list, id)).toEqual(after);
    expect(sheetsBefore(list, id)).toEqual(before);
  });
});

describe('expandToStacks', () => {
  it.each([
    ['a sheet brings its whole stack from anywhere in the list', ['d'], ['a', 'b', 'd']],
    ['loose sheets come alone, in list order', ['x', 'c'], ['c', 'x']],
    ['sheets not in the list are dropped', ['c', 'nowhere'], ['c']],
    ['a stacked sheet outside the list still brings its stack', ['f'], ['f']],
  ])('%s', (_, ids, expected) => {
    expect(expandToStacks(['c', 'a', 'b', 'x', 'd', 'f'], ids, stackOf)).toEqual(expected);
  });
});

describe('chooseStackId', () => {
  it.each([
    ['the target stack wins', ['c', 'e'], ['a'], 's2'],
    ['else the dragged stack', ['c'], ['x', 'a'], 's1'],
  ])('%s', (_, targets, dragged, expected) => {
    expect(chooseStackId(targets, dragged, stackOf)).toBe(expected);
  });

  it('makes a new stack for two loose groups', () => {
    const first = chooseStackId(['c'], ['x'], stackOf);
    expect(first).toMatch(/^[0-9a-f-]{36}$/);
    expect(chooseStackId(['c'], ['x'], stackOf)).not.toBe(first);
  });
});

describe('placeGlued', () => {
  it.each([
    ['the dragged sheet follows the target where it stood', ['p', 't1', 't2', 'q', 'd'], ['t1', 't2'], ['d'], ['p', 't1', 't2', 'd', 'q']],
    ['a dragged sheet before the target moves after it', ['d', 'p', 't', 'q'], ['t'], ['d'], ['p', 't', 'd', 'q']],
    ['sheets from elsewhere join at the target', ['p', 't'], ['t'], ['x', 'y'], ['p', 't', 'x', 'y']],
    ['without a target in the list the glued group ends it', ['p', 'd', 'q'], ['t'], ['d'], ['p', 'q', 't', 'd']],
    ['targets scattered in the list close up at the first', ['t2', 'p', 't1'], ['t1', 't2'], ['d'], ['t1', 't2', 'd', 'p']],
  ])('%s', (_, list, targets, dragged, expected) => {
    expect(placeGlued(list, targets, dragged)).toEqual(expected);
  });
});

describe('stackLookupFrom', () => {
  it('reads the stacks of loaded sheets and treats unknown sheets as loose', () => {
    const lookup = stackLookupFrom([{ id: 'a', stackId: 's' }, { id: 'b', stackId: null }, { id: 'c' }]);
    expect(['a', 'b', 'c', 'unknown'].map(lookup)).toEqual(['s', null, null, null]);
  });
});
