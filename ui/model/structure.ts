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
