import { describe, expect, it } from 'vitest';
import {
  addChapter,
  addPart,
  applyStructureDrop,
  looseChapters,
  moveStructureNode,
  normalizeStructure,
  renameNode,
  sceneLabel,
  topLevelNodes,
  type StructureKind,
  type StructureMove,
  type StructureNode,
} from './index';

function node(id: string, kind: StructureKind, parentId: string | null, order: number, title = id): StructureNode {
  return { id, kind, title, intent: '', change: '', parentId, order };
}

/** id, parent and order of every node, in array order. */
function shape(nodes: readonly StructureNode[]): string[] {
  return nodes.map((n) => `${n.id}${n.parentId ? `<${n.parentId}` : ''}@${n.order}`);
}

describe('normalizeStructure', () => {
  it.each([
    {
      name: 'a part is followed by its chapters, loose chapters keep their place among parts',
      nodes: [node('c1', 'scene', 'p1', 5), node('p1', 'part', null, 2), node('loose', 'scene', null, 0), node('c0', 'scene', 'p1', 1)],
      expected: ['loose@0', 'p1@1', 'c0<p1@2', 'c1<p1@3'],
    },
    {
      name: 'a chapter under a missing node becomes a top-level chapter',
      nodes: [node('p', 'part', null, 0), node('c', 'scene', 'gone', 1)],
      expected: ['p@0', 'c@1'],
    },
    {
      name: 'a chapter under another chapter becomes a top-level chapter',
      nodes: [node('a', 'scene', null, 0), node('b', 'scene', 'a', 1)],
      expected: ['a@0', 'b@1'],
    },
    {
      name: 'a chapter under a gap becomes a top-level chapter',
      nodes: [node('g', 'gap', null, 0), node('c', 'scene', 'g', 1)],
      expected: ['c@0', 'g@1'],
    },
    {
      name: 'a part never has a parent',
      nodes: [node('p', 'part', 'q', 1), node('q', 'part', null, 0)],
      expected: ['q@0', 'p@1'],
    },
    {
      name: 'gaps end the array in their array order whatever their orders were',
      nodes: [node('g2', 'gap', null, -5), node('p', 'part', null, 7), node('g1', 'gap', 'p', 0), node('c', 'scene', null, 3)],
      expected: ['c@0', 'p@1', 'g2@2', 'g1<p@3'],
    },
    {
      name: 'equal orders keep the array order',
      nodes: [node('b', 'scene', null, 1), node('a', 'scene', null, 1), node('c', 'scene', null, 0)],
      expected: ['c@0', 'b@1', 'a@2'],
    },
    {
      name: 'nodes of an unknown kind follow the parts and chapters with their parent kept',
      nodes: [node('odd', 'note' as StructureKind, 'p', 0), node('p', 'part', null, 1)],
      expected: ['p@0', 'odd<p@1'],
    },
  ])('$name', ({ nodes, expected }) => {
    const before = structuredClone(nodes);
    expect(shape(normalizeStructure(nodes))).toEqual(expected);
    expect(nodes).toEqual(before);
  });

  it('lists loose chapters and top-level nodes by the same rule', () => {
    const nodes = [node('p', 'part', null, 0), node('in', 'scene', 'p', 1), node('stray', 'scene', 'missing', 2), node('empty', 'scene', '', 3)];
    expect(looseChapters(nodes).map((n) => n.id)).toEqual(['stray', 'empty']);
    expect(topLevelNodes(nodes).map((n) => n.id)).toEqual(['p', 'stray', 'empty']);
  });
});

describe('adding parts and chapters', () => {
  it('two parts and then a chapter in the first read part, chapter, part', () => {
    const first = addPart([]);
    const second = addPart(first.structure);
    const chapter = addChapter(second.structure, first.node.id);
    expect(chapter.structure.map((n) => [n.title, n.order])).toEqual([
      ['Part 1', 0],
      ['Chapter 1', 1],
      ['Part 2', 2],
    ]);
    expect(chapter.node).toMatchObject({ kind: 'scene', parentId: first.node.id, intent: '', change: '', order: 1 });
  });

  it.each([
    ['in a part counts only that part\'s chapters', 'p1', 'Chapter 3'],
    ['outside parts counts only loose chapters', null, 'Chapter 2'],
    ['in an empty part starts at one', 'p2', 'Chapter 1'],
  ])('a chapter %s', (_, partId, title) => {
    const nodes = normalizeStructure([
      node('p1', 'part', null, 0),
      node('a', 'scene', 'p1', 1),
      node('b', 'scene', 'p1', 2),
      node('p2', 'part', null, 3),
      node('loose', 'scene', null, 4),
    ]);
    const { structure, node: added } = addChapter(nodes, partId);
    expect(added.title).toBe(title);
    // A new chapter ends its container.
    const siblings = structure.filter((n) => n.kind === 'scene' && n.parentId === partId);
    expect(siblings[siblings.length - 1].id).toBe(added.id);
  });

  it('a new part goes after everything but the gaps', () => {
    const { structure, node: part } = addPart([node('g', 'gap', null, 0), node('c', 'scene', null, 1)]);
    expect(shape(structure)).toEqual(['c@0', `${part.id}@1`, 'g@2']);
    expect(part.title).toBe('Part 1');
  });
});

describe('applyStructureDrop', () => {
  const book = normalizeStructure([
    node('p1', 'part', null, 0),
    node('a', 'scene', 'p1', 1),
    node('b', 'scene', 'p1', 2),
    node('p2', 'part', null, 3),
    node('c', 'scene', 'p2', 4),
    node('loose', 'scene', null, 5),
    node('g', 'gap', null, 6),
  ]);

  it.each([
    {
      name: 'reordering the top level moves parts with their chapters',
      parent: null,
      ids: ['loose', 'p2', 'p1'],
      expected: ['loose@0', 'p2@1', 'c<p2@2', 'p1@3', 'a<p1@4', 'b<p1@5', 'g@6'],
    },
    {
      name: 'reordering inside a part leaves the other containers alone',
      parent: 'p1',
      ids: ['b', 'a'],
      expected: ['p1@0', 'b<p1@1', 'a<p1@2', 'p2@3', 'c<p2@4', 'loose@5', 'g@6'],
    },
    {
      name: 'a chapter dropped into another part joins it there',
      parent: 'p2',
      ids: ['a', 'c'],
      expected: ['p1@0', 'b<p1@1', 'p2@2', 'a<p2@3', 'c<p2@4', 'loose@5', 'g@6'],
    },
    {
      name: 'a chapter dropped on the top level leaves its part',
      parent: null,
      ids: ['p1', 'b', 'p2', 'loose'],
      expected: ['p1@0', 'a<p1@1', 'b@2', 'p2@3', 'c<p2@4', 'loose@5', 'g@6'],
    },
    {
      name: 'a loose chapter dropped into a part joins it',
      parent: 'p1',
      ids: ['loose', 'a', 'b'],
      expected: ['p1@0', 'loose<p1@1', 'a<p1@2', 'b<p1@3', 'p2@4', 'c<p2@5', 'g@6'],
    },
    {
      name: 'unknown ids, gaps and parts inside a part body are skipped',
      parent: 'p1',
      ids: ['nothing', 'g', 'p2', 'b', 'a'],
      expected: ['p1@0', 'b<p1@1', 'a<p1@2', 'p2@3', 'c<p2@4', 'loose@5', 'g@6'],
    },
    {
      name: 'a node of another kind listed on the top level keeps its parent',
      nodes: [...book, node('odd', 'note' as StructureKind, 'p1', 7)],
      parent: null,
      ids: ['odd', 'loose', 'p1', 'p2'],
      expected: ['loose@0', 'p1@1', 'a<p1@2', 'b<p1@3', 'p2@4', 'c<p2@5', 'odd<p1@6', 'g@7'],
    },
  ])('$name', ({ nodes = book, parent, ids, expected }) => {
    const before = structuredClone(nodes);
    expect(shape(applyStructureDrop(nodes, parent, ids))).toEqual(expected);
    expect(nodes).toEqual(before);
  });
});

describe('moveStructureNode', () => {
  // loose chapter a, part p with chapters c1 and c2, loose chapter b, part q with c3
  const book = normalizeStructure([
    node('a', 'scene', null, 0),
    node('p', 'part', null, 1),
    node('c1', 'scene', 'p', 2),
    node('c2', 'scene', 'p', 3),
    node('b', 'scene', null, 4),
    node('q', 'part', null, 5),
    node('c3', 'scene', 'q', 6),
  ]);
  it.each<{ name: string; id: string; move: StructureMove; expected: string[] | null }>([
    { name: 'a chapter down inside its part', id: 'c1', move: 'down', expected: ['a@0', 'p@1', 'c2<p@2', 'c1<p@3', 'b@4', 'q@5', 'c3<q@6'] },
    { name: 'a part up past a loose chapter, with its chapters', id: 'p', move: 'up', expected: ['p@0', 'c1<p@1', 'c2<p@2', 'a@3', 'b@4', 'q@5', 'c3<q@6'] },
    { name: 'a loose chapter down past a part', id: 'b', move: 'down', expected: ['a@0', 'p@1', 'c1<p@2', 'c2<p@3', 'q@4', 'c3<q@5', 'b@6'] },
    { name: 'a chapter out of its part stands right after it', id: 'c1', move: 'out', expected: ['a@0', 'p@1', 'c2<p@2', 'c1@3', 'b@4', 'q@5', 'c3<q@6'] },
    { name: 'a loose chapter into the part above goes last', id: 'b', move: 'in', expected: ['a@0', 'p@1', 'c1<p@2', 'c2<p@3', 'b<p@4', 'q@5', 'c3<q@6'] },
    { name: 'the first chapter of a part cannot go up inside it', id: 'c1', move: 'up', expected: null },
    { name: 'the last node of the tree cannot go down', id: 'q', move: 'down', expected: null },
    { name: 'a part cannot go out or in', id: 'q', move: 'out', expected: null },
    { name: 'a chapter with no part above cannot go in', id: 'a', move: 'in', expected: null },
    { name: 'a chapter in a part cannot go in again', id: 'c3', move: 'in', expected: null },
    { name: 'an id not in the book moves nothing', id: 'gone', move: 'down', expected: null },
  ])('$name', ({ id, move, expected }) => {
    const moved = moveStructureNode(book, id, move);
    expect(moved && shape(moved)).toEqual(expected);
  });
});

describe('sceneLabel and renaming', () => {
  const nodes = [node('one', 'part', null, 0, 'One'), node('open', 'scene', 'one', 1, 'Opening'), node('solo', 'scene', null, 2, 'Solo'), node('deep', 'scene', 'open', 3, 'Deep')];
  it.each([
    ['open', 'One · Opening'],
    ['solo', 'Solo'],
    ['deep', 'Deep'],
    ['missing', ''],
    ['', ''],
    [null, ''],
  ])('%j reads %j', (id, expected) => {
    expect(sceneLabel(nodes, id)).toBe(expected);
  });

  it('renames one node and leaves the input as it was', () => {
    const renamed = renameNode(nodes, 'solo', 'Coda');
    expect(renamed.find((n) => n.id === 'solo')?.title).toBe('Coda');
    expect(nodes[2].title).toBe('Solo');
    expect(renameNode(nodes, 'solo', 'Solo')).toBe(nodes);
    expect(renameNode(nodes, 'missing', 'X')).toBe(nodes);
  });
});
