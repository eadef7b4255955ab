import { describe, expect, it } from 'vitest';
import { addLink, emptyDesk, normalizeLink, removeLink, type Desk, type DeskItem, type StoredDeskLink } from './index';

// A paper of 123 × 174 centred at (cx, cy).
const paperAt = (id: string, cx: number, cy: number): DeskItem =>
  ({ id, kind: 'paper', x: cx - 61.5, y: cy - 87 }) as DeskItem;

describe('normalizeLink', () => {
  const left = paperAt('left', 100, 100);
  const right = paperAt('right', 400, 120);
  const below = paperAt('below', 110, 500);
  const link = (fromSide: unknown, toSide: unknown, toId = 'right'): StoredDeskLink => ({ id: 'l', fromId: 'left', toId, fromSide, toSide });

  it.each([
    ['an unknown from side facing right', link('x', 'w'), [left, right], 'e', 'w'],
    ['an unknown from side with the other item missing', link('x', 'w'), [left], 'e', 'w'],
    ['both sides missing, other item missing', link(undefined, undefined), [], 'e', 'w'],
    ['both sides missing, item below', link(undefined, null, 'below'), [left, below], 's', 'n'],
    ['a stored to side is kept even when it does not face', link('', 'e', 'below'), [left, below], 's', 'e'],
    ['valid sides stay as they are', link('n', 'n'), [left, right], 'n', 'n'],
  ])('%s', (_, stored, items, fromSide, toSide) => {
    const before = structuredClone(stored);
    expect(normalizeLink(stored, items)).toEqual({ ...stored, fromSide, toSide });
    expect(stored).toEqual(before);
  });
});

describe('addLink and removeLink', () => {
  const desk: Desk = { items: [], links: [{ id: 'k', fromId: 'a', toId: 'b', fromSide: 'e', toSide: 'w' }] };

  it.each([
    ['the same four values again', 'a', 'b', 'e', 'w', 1],
    ['a thread from an item to itself', 'a', 'a', 'e', 'w', 1],
    ['the opposite direction', 'b', 'a', 'e', 'w', 2],
    ['the same items on other ports', 'a', 'b', 's', 'n', 2],
  ] as const)('%s', (_, fromId, toId, fromSide, toSide, count) => {
    const next = addLink(desk, fromId, toId, fromSide, toSide);
    expect(next.links).toHaveLength(count);
    expect(desk.links).toHaveLength(1);
    if (count === 2) expect(next.links[1]).toMatchObject({ fromId, toId, fromSide, toSide });
  });

  it('adds a thread once however often it is drawn', () => {
    const once = addLink(emptyDesk(), 'a', 'b', 'n', 's');
    expect(addLink(once, 'a', 'b', 'n', 's').links).toEqual(once.links);
  });

  it('removes the named thread and nothing else', () => {
    const two = addLink(desk, 'b', 'a', 'w', 'e');
    expect(removeLink(two, 'k').links.map((l) => l.fromId)).toEqual(['b']);
    expect(removeLink(two, 'missing').links).toHaveLength(2);
    expect(two.links).toHaveLength(2);
  });
});
