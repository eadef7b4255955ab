import { describe, expect, it } from 'vitest';
import { facingSides, findFreeSpot, placeNextTo, type DeskItem } from './index';

type Placed = Pick<DeskItem, 'kind' | 'x' | 'y'>;
const paper = (x: number, y: number): Placed => ({ kind: 'paper', x, y });
const sticker = (x: number, y: number): Placed => ({ kind: 'sticker', x, y });

describe('findFreeSpot', () => {
  it.each([
    { name: 'an empty desk takes the first jittered place', items: [], kind: 'paper', expected: { x: 26, y: 27 } },
    { name: 'an occupied first place moves on to the second column', items: [paper(26, 27)], kind: 'paper', expected: { x: 171, y: 28 } },
    { name: 'a wide sticker also blocks the second column', items: [sticker(26, 27)], kind: 'paper', expected: { x: 316, y: 29 } },
    {
      name: 'six pixels of clearance are kept',
      // A paper ending 5 pixels before the first candidate blocks it; one ending 6 before does not.
      items: [paper(26 - 123 - 5, 27)],
      kind: 'paper',
      expected: { x: 171, y: 28 },
    },
    { name: 'an item just outside the clearance leaves the first place free', items: [paper(26 - 123 - 6, 27)], kind: 'paper', expected: { x: 26, y: 27 } },
    { name: 'the search starts where it is told', items: [], kind: 'sticker', expected: { x: 94, y: 195 } },
  ])('$name', ({ items, kind, expected }) => {
    const start = kind === 'sticker' ? { x: 100, y: 200 } : { x: 32, y: 32 };
    expect(findFreeSpot(items, start.x, start.y, kind)).toEqual(expected);
  });

  it('stacks below everything when the whole grid is taken', () => {
    const covered = Array.from({ length: 30 * 4 }, (_, i) => sticker(32 + (i % 4) * 141 - 6, 32 + Math.floor(i / 4) * 192 - 5));
    const items = covered;
    expect(findFreeSpot(items, 32, 32, 'sticker')).toEqual({ x: 32, y: 32 + items.length * 192 });
  });
});

describe('placeNextTo', () => {
  const anchor = paper(0, 0);
  it.each([
    { name: 'right of the anchor', items: [anchor], kind: 'paper', expected: { x: 141, y: 0 } },
    { name: 'below it when the right is taken', items: [anchor, paper(141, 0)], kind: 'paper', expected: { x: 0, y: 192 } },
    { name: 'below right when right and below are taken', items: [anchor, paper(141, 0), paper(0, 192)], kind: 'paper', expected: { x: 141, y: 192 } },
    {
      name: 'left of it when the other three are taken',
      items: [paper(300, 0), paper(441, 0), paper(300, 192), paper(441, 192)],
      anchorAt: paper(300, 0),
      kind: 'paper',
      expected: { x: 159, y: 0 },
    },
    {
      name: 'never at a negative position, so the grid below takes over',
      items: [anchor, paper(141, 0), paper(0, 192), paper(141, 192)],
      kind: 'paper',
      expected: { x: 284, y: 189 },
    },
    { name: 'a sticker beside a sticker', items: [sticker(10, 10)], anchorAt: sticker(10, 10), kind: 'sticker', expected: { x: 284, y: 10 } },
  ])('$name', ({ items, anchorAt, kind, expected }) => {
    expect(placeNextTo(items, anchorAt ?? anchor, kind)).toEqual(expected);
  });
});

describe('facingSides', () => {
  it.each([
    ['b to the right', paper(0, 0), paper(300, 10), { fromSide: 'e', toSide: 'w' }],
    ['b to the left', paper(300, 0), paper(0, 10), { fromSide: 'w', toSide: 'e' }],
    ['b below', paper(0, 0), paper(10, 300), { fromSide: 's', toSide: 'n' }],
    ['b above', paper(0, 300), paper(10, 0), { fromSide: 'n', toSide: 's' }],
    ['equal distances give a vertical pair', paper(0, 0), paper(100, 100), { fromSide: 's', toSide: 'n' }],
    ['the same centre', paper(0, 0), paper(0, 0), { fromSide: 'n', toSide: 's' }],
    ['centres, not corners, are compared', sticker(0, 0), paper(66, 100), { fromSide: 's', toSide: 'n' }],
  ])('%s', (_, a, b, expected) => {
    expect(facingSides(a, b)).toEqual(expected);
  });
});
