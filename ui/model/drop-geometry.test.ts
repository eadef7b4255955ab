import { describe, expect, it } from 'vitest';
import { bestStackTarget, isStackDrop, overlapRatio, type Box } from './index';

const box = (x: number, y: number, width = 100, height = 100): Box => ({ x, y, width, height });

describe('overlapRatio', () => {
  it.each([
    ['identical boxes', box(0, 0), box(0, 0), 1],
    ['half covered', box(0, 0), box(50, 0), 0.5],
    ['a small box inside a large one counts against the small one', box(10, 10, 20, 20), box(0, 0, 400, 400), 1],
    ['touching edges', box(0, 0), box(100, 0), 0],
    ['apart', box(0, 0), box(300, 300), 0],
    ['an empty box', box(0, 0, 0, 50), box(0, 0), 0],
  ])('%s', (_, a, b, expected) => {
    expect(overlapRatio(a, b)).toBeCloseTo(expected, 10);
    expect(overlapRatio(b, a)).toBeCloseTo(expected, 10);
  });
});

describe('isStackDrop', () => {
  it.each([
    ['38 % covered', box(62, 0), box(0, 0), true],
    ['37 % covered', box(63, 0), box(0, 0), false],
    ['the centre of the dragged box inside the target', box(0, 0, 100, 100), box(20, 20, 400, 400), true],
    ['the centre on the target edge', box(-50, 0, 100, 10), box(0, -1000, 10, 2000), true],
  ])('%s: %s', (_, dragged, target, expected) => {
    expect(isStackDrop(dragged, target)).toBe(expected);
  });
});

describe('bestStackTarget', () => {
  const a = { ...box(0, 0), id: 'a' };
  const b = { ...box(40, 0), id: 'b' };
  const twin = { ...box(0, 0), id: 'twin' };
  const far = { ...box(500, 0), id: 'far' };
  it.each([
    ['the candidate covered most', box(30, 0), [a, b, far], 'b'],
    ['the later one of two equal candidates', box(0, 0), [a, twin], 'twin'],
    ['none when nothing is close enough', box(200, 0), [a, far], null],
    ['none without candidates', box(0, 0), [], null],
  ])('%s', (_, dragged, candidates, expected) => {
    expect(bestStackTarget(dragged, candidates)?.id ?? null).toBe(expected);
  });
});
