import { describe, expect, it } from 'vitest';
import { mergePaper, mergePaperOnDesk, removeDeskItems, type Desk, type DeskItem } from './index';

function paper(id: string, sheets: string[], x = 0, y = 0): DeskItem {
  const item: DeskItem = {
    id, kind: 'paper', x, y, rotation: 1, color: '#e8dcc4', text: '', tags: [],
    nearSceneId: null, sheetId: sheets[0] ?? null, createdAt: 1,
  };
  return sheets.length > 1 ? { ...item, sheetIds: sheets } : item;
}
const sticker = { ...paper('st', []), kind: 'sticker' } as DeskItem;

describe('mergePaper', () => {
  it('stacks the dragged paper onto the target where the target lies', () => {
    const items = [paper('t', ['a', 'b'], 40, 50), sticker, paper('d', ['c'], 300, 300)];
    const before = structuredClone(items);
    const merged = mergePaper(items, 't', 'd');
    expect(merged.map((item) => item.id)).toEqual(['t', 'st']);
    expect(merged[0]).toMatchObject({ x: 40, y: 50, sheetId: 'a', sheetIds: ['a', 'b', 'c'] });
    expect(Object.keys(merged[0])).toEqual([
      'id', 'kind', 'x', 'y', 'rotation', 'color', 'text', 'tags', 'nearSceneId', 'sheetId', 'sheetIds', 'createdAt',
    ]);
    expect(items).toEqual(before);
  });

  it.each([
    ['the same paper twice', 't', 't'],
    ['a missing target', 'nothing', 'd'],
    ['a missing dragged paper', 't', 'nothing'],
    ['a sticker as target', 'st', 'd'],
    ['a sticker dragged', 't', 'st'],
    ['two papers that hold one sheet between them', 'd', 'blank'],
  ])('leaves the items alone for %s', (_, target, dragged) => {
    const items = [paper('t', ['a']), paper('d', ['c']), paper('blank', []), sticker];
    expect(mergePaper(items, target, dragged)).toEqual(items);
  });
});

describe('threads follow their items', () => {
  const desk: Desk = {
    items: [paper('t', ['a']), paper('d', ['b']), sticker],
    links: [
      { id: 'l1', fromId: 'st', toId: 'd', fromSide: 'e', toSide: 'w' },
      { id: 'l2', fromId: 'st', toId: 't', fromSide: 'n', toSide: 's' },
    ],
  };

  it('a paper merged into a stack takes its threads with it', () => {
    const merged = mergePaperOnDesk(desk, 't', 'd');
    expect(merged.items.map((item) => item.id)).toEqual(['t', 'st']);
    expect(merged.links.map((link) => link.id)).toEqual(['l2']);
    expect(mergePaperOnDesk(desk, 't', 'st')).toBe(desk);
  });

  it('a removed item takes its threads with it', () => {
    const left = removeDeskItems(desk, ['st']);
    expect(left.items.map((item) => item.id)).toEqual(['t', 'd']);
    expect(left.links).toEqual([]);
    expect(desk.links).toHaveLength(2);
  });
});
