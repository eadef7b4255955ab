import { describe, expect, it } from 'vitest';
import { fileBeside, sheetFromVersion, type SheetOrder, type SheetRecord } from './index';

const stacks: Record<string, string> = { b: 's1', c: 's1', y: 's2', z: 's2' };
const stackOf = (id: string) => stacks[id] ?? null;
const order: SheetOrder = { byScene: { ch1: ['x', 'y', 'z', 'w'], ch2: ['q'] }, unsorted: ['a', 'b', 'c', 'd'] };

describe('fileBeside', () => {
  it.each([
    ['a loose sheet in Unsorted', 'a', { unsorted: ['a', 'N', 'b', 'c', 'd'] }],
    ['a sheet of a stack, after the whole stack', 'b', { unsorted: ['a', 'b', 'c', 'N', 'd'] }],
    ['the last sheet of a list', 'd', { unsorted: ['a', 'b', 'c', 'd', 'N'] }],
    ['a chapter sheet in a stack, in its chapter', 'y', { byScene: { ch1: ['x', 'y', 'z', 'N', 'w'], ch2: ['q'] } }],
    ['the only sheet of a chapter', 'q', { byScene: { ch1: ['x', 'y', 'z', 'w'], ch2: ['q', 'N'] } }],
  ])('files the new sheet right after %s', (_case, beside, changed) => {
    const before = structuredClone(order);
    expect(fileBeside(order, beside, 'N', stackOf)).toEqual({ ...order, ...changed });
    expect(order).toEqual(before);
  });

  it('finds no place beside a sheet that no list holds', () => {
    expect(fileBeside(order, 'gone', 'N', stackOf)).toBeNull();
  });
});

describe('sheetFromVersion', () => {
  it('makes a sheet of its own that keeps the grid and chapter and names the sheet it came from', () => {
    const version: SheetRecord = {
      id: 'orig', createdAt: 1, completedAt: 2, sheet: { cols: 82, rows: 70, cells: [{ row: 6.5, col: 10, strikes: [] }] } as unknown as SheetRecord['sheet'],
      machine: { carriage: 3 } as unknown as SheetRecord['machine'], sceneId: 'ch1', variantOf: null, ejectedAt: 2, stackId: 's1',
    };
    const made = sheetFromVersion(version, 'orig', 500);
    expect(made.id).not.toBe('orig');
    expect(made).toMatchObject({ createdAt: 500, completedAt: 500, ejectedAt: 500, machine: null, stackId: null, variantOf: 'orig', sceneId: 'ch1' });
    expect(made.sheet).toEqual(version.sheet);
    expect(made.sheet).not.toBe(version.sheet);
  });
});
