import { describe, expect, it } from 'vitest';
import { outlineChapters, outlineEntries, type SheetOrder, type StructureKind, type StructureNode } from './index';

function node(id: string, kind: StructureKind, parentId: string | null, order: number): StructureNode {
  return { id, kind, title: id.toUpperCase(), intent: '', change: '', parentId, order };
}

const structure = [
  node('loose', 'scene', null, 0),
  node('p1', 'part', null, 1),
  node('a', 'scene', 'p1', 2),
  node('b', 'scene', 'p1', 3),
  node('p2', 'part', null, 4),
  node('c', 'scene', 'p2', 5),
  node('orphan', 'scene', 'gone', 6),
  node('g', 'gap', null, 7),
];

describe('outline of a book', () => {
  it('lists parts with their chapters first and chapters outside parts after all parts', () => {
    const order: SheetOrder = { byScene: { loose: ['s1'], a: ['s2'], b: ['s3', 's4'], c: [] }, unsorted: ['s5'] };
    expect(outlineEntries({ structure, order }).map((e) => `${e.kind}:${e.id}${e.empty ? ' (empty)' : ''}`)).toEqual([
      'part:p1',
      'chapter:a',
      'chapter:b',
      'part:p2',
      'chapter:c (empty)',
      'chapter:loose',
      'chapter:orphan (empty)',
    ]);
    expect(outlineChapters({ structure, order }).map(({ part, chapter }) => `${part?.id ?? '-'}/${chapter.id}`)).toEqual([
      'p1/a',
      'p1/b',
      '-/loose',
    ]);
  });

  it('has no chapters to read when no chapter holds a sheet, whatever Unsorted holds', () => {
    const order: SheetOrder = { byScene: { c: [] }, unsorted: ['s1'] };
    expect(outlineChapters({ structure, order })).toEqual([]);
    expect(outlineEntries({ structure, order }).filter((e) => e.kind === 'chapter').every((e) => e.empty)).toBe(true);
  });
});
