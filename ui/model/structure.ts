import { newId } from './ids';
import type { StructureNode } from './records';

// The parent of a chapter is only trusted when it names a visible part; anything
// else (a missing node, another chapter) makes the chapter a loose one.

function byOrder(nodes: readonly StructureNode[]): StructureNode[] {
  // Array.prototype.sort is stable, so equal orders keep their array order.
  return [...nodes].sort((a, b) => a.order - b.order);
}

export function visibleNodes(nodes: readonly StructureNode[]): StructureNode[] {
  return byOrder(nodes.filter((node) => node.kind !== 'gap'));
}

export function partsOf(nodes: readonly StructureNode[]): StructureNode[] {
  return visibleNodes(nodes).filter((node) => node.kind === 'part');
}

export function chaptersOf(nodes: readonly StructureNode[], partId: string | null): StructureNode[] {
  return visibleNodes(nodes).filter((node) => node.kind === 'scene' && node.parentId === partId);
}

function visiblePartIds(nodes: readonly StructureNode[]): Set<string> {
  return new Set(partsOf(nodes).map((part) => part.id));
}

export function looseChapters(nodes: readonly StructureNode[]): StructureNode[] {
  const partIds = visiblePartIds(nodes);
  return visibleNodes(nodes).filter(
    (node) => node.kind === 'scene' && (!node.parentId || !partIds.has(node.parentId)),
  );
}

export function topLevelNodes(nodes: readonly StructureNode[]): StructureNode[] {
  const partIds = visiblePartIds(nodes);
  return visibleNodes(nodes).filter(
    (node) =>
      node.kind === 'part' || (node.kind === 'scene' && (!node.parentId || !partIds.has(node.parentId))),
  );
}

export function normalizeStructure(nodes: readonly StructureNode[]): StructureNode[] {
  const gaps = nodes.filter((node) => node.kind === 'gap');
  const result: StructureNode[] = [];
  const emitted = new Set<string>();
  const emit = (node: StructureNode, parentId: string | null): void => {
    result.push({ ...node, parentId, order: result.length });
    emitted.add(node.id);
  };

  for (const node of topLevelNodes(nodes)) {
    if (node.kind === 'part') {
      emit(node, null);
      for (const chapter of chaptersOf(nodes, node.id)) emit(chapter, node.id);
    } else {
      emit(node, null);
    }
  }
  for (const node of visibleNodes(nodes)) {
    if (!emitted.has(node.id)) emit(node, node.parentId);
  }
  for (const gap of gaps) emit(gap, gap.parentId);
  return result;
}

/**
 * Rearranges one container of the structure view: the top level when parentId
 * is null, else the body of that part. orderedIds lists the container from top
 * to bottom after the drop.
 */
export function applyStructureDrop(
  nodes: readonly StructureNode[],
  parentId: string | null,
  orderedIds: readonly string[],
): StructureNode[] {
  const byId = new Map(nodes.map((node) => [node.id, node]));
  const changed = new Map<string, StructureNode>();
  let counter = 0;
  for (const id of orderedIds) {
    const node = byId.get(id);
    if (!node || node.kind === 'gap' || changed.has(id)) continue;
    if (parentId === null) {
      if (node.kind === 'part' || node.kind === 'scene') changed.set(id, { ...node, parentId: null, order: counter++ });
    } else if (node.kind === 'scene') {
      changed.set(id, { ...node, parentId, order: counter++ });
    }
  }
  return normalizeStructure(nodes.map((node) => changed.get(node.id) ?? node));
}

/** A move of one part or chapter by keys: among its neighbours, out of its part, or into the part above it. */
export type StructureMove = 'up' | 'down' | 'out' | 'in';

/**
 * The keyboard's way to do what a drag of a part's or chapter's handle does. Up and down
 * swap the node with its neighbour in the same container; "out" takes a chapter out of its
 * part to stand just after it; "in" puts a loose chapter last into the nearest part above
 * it. Null when the move goes nowhere (the first node moved up, a part moved out).
 */
export function moveStructureNode(nodes: readonly StructureNode[], id: string, move: StructureMove): StructureNode[] | null {
  const node = visibleNodes(nodes).find((candidate) => candidate.id === id);
  if (!node) return null;
  const partIds = visiblePartIds(nodes);
  const partId = node.kind === 'scene' && node.parentId && partIds.has(node.parentId) ? node.parentId : null;
  const top = topLevelNodes(nodes).map((candidate) => candidate.id);
  if (move === 'up' || move === 'down') {
    const siblings = partId ? chaptersOf(nodes, partId).map((chapter) => chapter.id) : top;
    const at = siblings.indexOf(id);
    const to = at + (move === 'up' ? -1 : 1);
    if (at < 0 || to < 0 || to >= siblings.length) return null;
    [siblings[at], siblings[to]] = [siblings[to]!, siblings[at]!];
    return applyStructureDrop(nodes, partId, siblings);
  }
  if (node.kind !== 'scene') return null;
  if (move === 'out') {
    if (!partId) return null;
    const after = top.indexOf(partId) + 1;
    return applyStructureDrop(nodes, null, [...top.slice(0, after), id, ...top.slice(after)]);
  }
  if (partId) return null;
  const above = top.slice(0, top.indexOf(id)).reverse().find((candidate) => partIds.has(candidate));
  if (!above) return null;
  return applyStructureDrop(nodes, above, [...chaptersOf(nodes, above).map((chapter) => chapter.id), id]);
}

export function sceneLabel(nodes: readonly StructureNode[], sceneId: string | null | undefined): string {
  if (!sceneId) return '';
  const node = nodes.find((candidate) => candidate.id === sceneId);
  if (!node) return '';
  const parent = node.parentId ? nodes.find((candidate) => candidate.id === node.parentId) : undefined;
  return parent && parent.kind === 'part' ? `${parent.title} · ${node.title}` : node.title;
}

export interface StructureAddition {
  structure: StructureNode[];
  node: StructureNode;
}

export function addPart(nodes: readonly StructureNode[]): StructureAddition {
  const partCount = nodes.filter((node) => node.kind === 'part').length;
  return withAdded(nodes, newNode('part', `Part ${partCount + 1}`, null, nodes.length));
}

/** A new chapter in the given part, or outside all parts when partId is null. */
export function addChapter(nodes: readonly StructureNode[], partId: string | null): StructureAddition {
  const siblings = nodes.filter((node) => node.kind === 'scene' && (node.parentId ?? null) === partId).length;
  return withAdded(nodes, newNode('scene', `Chapter ${siblings + 1}`, partId, nodes.length));
}

/** A new part or chapter with nothing written about it yet, placed after every node. */
function newNode(kind: 'part' | 'scene', title: string, parentId: string | null, order: number): StructureNode {
  return { id: newId(), kind, title, intent: '', change: '', parentId, order };
}

function withAdded(nodes: readonly StructureNode[], added: StructureNode): StructureAddition {
  const structure = normalizeStructure([...nodes, added]);
  return { structure, node: structure.find((node) => node.id === added.id) ?? added };
}

/** The structure with one node retitled; the same array when nothing changes. */
export function renameNode(nodes: readonly StructureNode[], id: string, title: string): StructureNode[] {
  const node = nodes.find((candidate) => candidate.id === id);
  if (!node || node.title === title) return nodes as StructureNode[];
  return normalizeStructure(nodes.map((candidate) => (candidate.id === id ? { ...candidate, title } : candidate)));
}
