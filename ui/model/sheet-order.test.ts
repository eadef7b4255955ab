import { describe, expect, it } from 'vitest';
import {
  assignSheetsToChapter,
  countOrderedSheets,
  glueInOrder,
  isSheetOrdered,
  moveSheetsToChapter,
  removeSheetFromOrder,
  type SheetOrder,
} from './index';

function order(unsorted: string[], byScene: Record<string, string[]> = {}): SheetOrder {
  return { byScene, unsorted };
}

/** Applies an operation to a deep copy and checks that the original is left as it was. */
function pure<T>(input: SheetOrder, operation: (copy: SheetOrder) => T): T {
  const before = structuredClone(input);
  const result = operation(input);
  expect(input).toEqual(before);
  return result;
}

describe('counting and removing', () => {
  const filed = order(['u1', 'u2'], { c1: ['a', 'b'], gone: ['z'], empty: [] });
  it('counts every filed id, also those of chapters that no longer exist', () => {
    expect(countOrderedSheets(filed)).toBe(5);
    expect(isSheetOrdered(filed, 'z')).toBe(true);
    expect(isSheetOrdered(filed, 'q')).toBe(false);
  });

  it('removes a sheet from every list and leaves the order it was given as it was', () => {
    const messy = order(['a', 'u'], { c1: ['a', 'b'], c2: ['a'] });
    expect(removeSheetFromOrder(messy, 'a')).toEqual(order(['u'], { c1: ['b'], c2: [] }));
    expect(messy).toEqual(order(['a', 'u'], { c1: ['a', 'b'], c2: ['a'] }));
  });
});

describe('moveSheetsToChapter', () => {
  const start = order(['u1', 'u2'], { c1: ['a', 'b', 'c'], c2: ['x'] });
  it.each([
    ['before a sheet of the chapter', ['u2', 'x'], 'c1', 'b', order(['u1'], { c1: ['a', 'u2', 'x', 'b', 'c'], c2: [] })],
    ['at the end without a before-id', ['u1'], 'c1', null, order(['u2'], { c1: ['a', 'b', 'c', 'u1'], c2: ['x'] })],
    ['at the end when the before-id is one of the moved sheets', ['b', 'a'], 'c1', 'a', order(['u1', 'u2'], { c1: ['c', 'b', 'a'], c2: ['x'] })],
    ['at the end when the before-id is elsewhere', ['a'], 'c1', 'x', order(['u1', 'u2'], { c1: ['b', 'c', 'a'], c2: ['x'] })],
    ['into a chapter without a list yet', ['x'], 'new', null, order(['u1', 'u2'], { c1: ['a', 'b', 'c'], c2: [], new: ['x'] })],
    ['within the same chapter', ['c'], 'c1', 'a', order(['u1', 'u2'], { c1: ['c', 'a', 'b'], c2: ['x'] })],
  ])('%s', (_, ids, chapter, before, expected) => {
    expect(pure(start, (o) => moveSheetsToChapter(o, ids, chapter, before))).toEqual(expected);
  });
});

describe('assignSheetsToChapter', () => {
  const stacks: Record<string, string> = { s1: 'S', s2: 'S', t1: 'T', t2: 'T' };
  const stackOf = (id: string): string | null => stacks[id] ?? null;
  const start = order(['u', 's1', 'v', 's2'], { c1: ['t1', 't2', 'k'] });

  it.each([
    ['a stacked sheet from Unsorted brings its whole stack', ['s2'], stackOf, order(['u', 'v'], { c1: ['t1', 't2', 'k'], c2: ['s1', 's2'] })],
    ['only the sheets from Unsorted move when some are there', ['nowhere', 'v'], stackOf, order(['u', 's1', 's2'], { c1: ['t1', 't2', 'k'], c2: ['v'] })],
    ['sheets from Unsorted move in its order', ['v', 'u'], stackOf, order(['s1', 's2'], { c1: ['t1', 't2', 'k'], c2: ['u', 'v'] })],
    ['without Unsorted sheets the given ids move in the given order', ['k', 't1'], stackOf, order(['u', 's1', 'v', 's2'], { c1: ['t2'], c2: ['k', 't1'] })],
    ['without a lookup the given ids move as given', ['s2', 'nowhere'], undefined, order(['u', 's1', 'v'], { c1: ['t1', 't2', 'k'], c2: ['s2', 'nowhere'] })],
    ['nothing to move leaves the order as it was', [], stackOf, start],
  ])('%s', (_, ids, lookup, expected) => {
    expect(pure(start, (o) => assignSheetsToChapter(o, ids, 'c2', lookup))).toEqual(expected);
  });

  it('appends to a chapter that already holds sheets', () => {
    expect(assignSheetsToChapter(start, ['u'], 'c1', stackOf).byScene.c1).toEqual(['t1', 't2', 'k', 'u']);
  });
});

describe('glueInOrder', () => {
  it.each([
    {
      name: 'a sheet from Unsorted glued onto a stack in a chapter goes right after the stack',
      start: order(['u', 'd'], { c1: ['a', 't1', 't2', 'b'] }),
      targets: ['t1', 't2'],
      dragged: ['d'],
      expected: order(['u'], { c1: ['a', 't1', 't2', 'd', 'b'] }),
    },
    {
      name: 'the first chapter in key order that holds a target takes the stack',
      start: order([], { c1: ['x'], c2: ['t'], c3: ['d'] }),
      targets: ['t'],
      dragged: ['d'],
      expected: order([], { c1: ['x'], c2: ['t', 'd'], c3: [] }),
    },
    {
      name: 'glued within Unsorted the stack stands where the target stood',
      start: order(['d', 'a', 't', 'b']),
      targets: ['t'],
      dragged: ['d'],
      expected: order(['a', 't', 'd', 'b']),
    },
    {
      name: 'a target in Unsorted pulls the dragged sheet out of its chapter',
      start: order(['t'], { c1: ['d', 'e'] }),
      targets: ['t'],
      dragged: ['d'],
      expected: order(['t', 'd'], { c1: ['e'] }),
    },
    {
      name: 'two sheets from the desk only are filed at the end of Unsorted, target first',
      start: order(['u'], { c1: ['a'] }),
      targets: ['t'],
      dragged: ['d'],
      expected: order(['u', 't', 'd'], { c1: ['a'] }),
    },
    {
      name: 'a desk target with a filed dragged sheet files both at the end of Unsorted',
      start: order(['d', 'u']),
      targets: ['t'],
      dragged: ['d'],
      expected: order(['u', 't', 'd']),
    },
  ])('$name', ({ start, targets, dragged, expected }) => {
    expect(pure(start, (o) => glueInOrder(o, targets, dragged))).toEqual(expected);
  });
});

// A small seeded generator, so that a failing sequence can be replayed from its seed.
function mulberry32(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

describe('random sequences of order operations', () => {
  const sheets = Array.from({ length: 12 }, (_, i) => `s${i}`);
  const chapters = ['c1', 'c2', 'c3'];

  function allIds(o: SheetOrder): string[] {
    return [...o.unsorted, ...Object.values(o.byScene).flat()];
  }

  it.each([1, 2, 3, 4, 5, 6, 7, 8])('seed %i keeps every sheet filed at most once', (seed) => {
    const random = mulberry32(seed);
    const pick = <T>(items: readonly T[]): T => items[Math.floor(random() * items.length)];
    const some = (): string[] => sheets.filter(() => random() < 0.25);
    const stacks = new Map<string, string>();
    const stackOf = (id: string): string | null => stacks.get(id) ?? null;
    let current = order(sheets.slice(0, 6));

    for (let step = 0; step < 300; step += 1) {
      const previous = allIds(current);
      const operation = Math.floor(random() * 4);
      if (operation === 0) {
        current = moveSheetsToChapter(current, some(), pick(chapters), random() < 0.5 ? null : pick(sheets));
      } else if (operation === 1) {
        current = assignSheetsToChapter(current, some(), pick(chapters), random() < 0.5 ? stackOf : undefined);
      } else if (operation === 2) {
        const targets = some();
        const dragged = some().filter((id) => !targets.includes(id));
        const stack = `stack${step}`;
        for (const id of [...targets, ...dragged]) stacks.set(id, stack);
        current = glueInOrder(current, targets, dragged);
      } else {
        current = removeSheetFromOrder(current, pick(sheets));
      }
      const ids = allIds(current);
      expect(new Set(ids).size, `seed ${seed}, step ${step}`).toBe(ids.length);
      // Nothing filed before is lost by a move or a glue; only removal takes sheets out.
      if (operation !== 3) {
        const kept = new Set(ids);
        expect(previous.filter((id) => !kept.has(id)), `seed ${seed}, step ${step}`).toEqual([]);
      }
    }
  });
});
