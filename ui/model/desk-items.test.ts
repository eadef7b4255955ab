import { describe, expect, it } from 'vitest';
import { deskItemSize, itemRotation, newPaper, newSticker, withRotation, type DeskItem } from './index';

// The turn of an id, computed the long way round with big integers.
function referenceRotation(id: string): number {
  let h = 0n;
  for (const unit of Array.from({ length: id.length }, (_, i) => id.charCodeAt(i))) {
    h = BigInt.asIntN(32, h * 31n + BigInt(unit));
  }
  const magnitude = h < 0n ? -h : h;
  return Number(magnitude % 601n) / 100 - 3;
}

describe('itemRotation', () => {
  it.each([
    ['', -3],
    ['a', 97 / 100 - 3],
    ['3f0c2a6e-8b1d-4c55-9e0f-1a2b3c4d5e6f', null],
    ['a long text whose hash overflows many times over, ёжик', null],
    ['\uffff'.repeat(9), null],
  ])('turns %j by the same amount every time', (id, expected) => {
    const rotation = itemRotation(id);
    expect(rotation).toBe(expected ?? referenceRotation(id));
    expect(rotation).toBeGreaterThanOrEqual(-3);
    expect(rotation).toBeLessThanOrEqual(3);
    expect(Math.round(rotation * 100)).toBeCloseTo(rotation * 100, 8);
  });

  it('takes the magnitude of the smallest 32-bit hash in wider arithmetic', () => {
    // 2325·31⁴ + 9·31³ + 30·31² + 12·31 + 2 = 2³¹, which wraps to the smallest 32-bit value.
    const id = String.fromCharCode(2325, 9, 30, 12, 2);
    expect(itemRotation(id)).toBeCloseTo((2147483648 % 601) / 100 - 3, 10);
    expect(itemRotation(id)).toBeCloseTo(referenceRotation(id), 10);
  });
});

describe('withRotation', () => {
  it.each([
    ['keeps a stored turn', 1.5, 1.5],
    ['keeps a stored zero', 0, 0],
    ['gives a missing turn from the id', undefined, itemRotation('item-1')],
    ['replaces a turn that is not a number', '2', itemRotation('item-1')],
  ])('%s', (_, rotation, expected) => {
    const item = { id: 'item-1', kind: 'sticker', x: 0, y: 0, rotation } as unknown as DeskItem;
    expect(withRotation(item).rotation).toBe(expected);
    expect(item.rotation).toBe(rotation);
  });
});

describe('new desk items', () => {
  it('makes a sticker with its keys in file order and its turn from its id', () => {
    const sticker = newSticker(10, 20, undefined, 7);
    expect(Object.keys(sticker)).toEqual([
      'id', 'kind', 'x', 'y', 'rotation', 'color', 'text', 'tags', 'nearSceneId', 'sheetId', 'createdAt',
    ]);
    expect(sticker).toMatchObject({ kind: 'sticker', x: 10, y: 20, color: '#f5e6a8', text: '', tags: [], nearSceneId: null, sheetId: null, createdAt: 7 });
    expect(sticker.rotation).toBe(itemRotation(sticker.id));
    expect(newSticker(0, 0, '#a8d4f0').color).toBe('#a8d4f0');
  });

  it('makes a paper for one sheet', () => {
    const paper = newPaper(1, 2, 'sheet-1');
    expect(paper).toMatchObject({ kind: 'paper', x: 1, y: 2, color: '#e8dcc4', text: '', tags: [], sheetId: 'sheet-1' });
    expect(paper).not.toHaveProperty('sheetIds');
    expect(paper.rotation).toBe(itemRotation(paper.id));
  });

  it.each([
    ['paper', { width: 123, height: 174 }],
    ['sticker', { width: 256, height: 154 }],
    ['note', { width: 256, height: 154 }],
  ])('a %s measures %j', (kind, size) => {
    expect(deskItemSize(kind)).toEqual(size);
  });
});
