// Reordering parts and chapters by their drag handles. One sortable list on the tree and
// one on every part body, all in one group: a part may stand only in the tree, a chapter
// in the tree or in any part. After a drop the container it landed in is read from top
// to bottom and handed to the model as that container's new order.
import Sortable from 'sortablejs';
import { applyStructureDrop, type StructureNode } from '../../model';
import type { BookViewCallbacks } from '../shared';

export const NODE_BLOCK = 'structure-node';

function accepts(container: HTMLElement, dragged: HTMLElement): boolean {
  if (container.dataset.container === 'tree') return true;
  return container.dataset.container === 'part' && dragged.dataset.kind === 'scene';
}

/** The node ids standing directly in a container, from top to bottom. */
export function containerNodeIds(container: HTMLElement): string[] {
  return [...container.children].filter((child): child is HTMLElement => child instanceof HTMLElement && child.classList.contains(NODE_BLOCK)).map((child) => child.dataset.nodeId!);
}

export function nodeSortables(containers: readonly HTMLElement[], structure: readonly StructureNode[], callbacks: BookViewCallbacks): () => void {
  const sortables = containers.map((container) =>
    Sortable.create(container, {
      group: { name: 'structure-nodes', pull: true, put: (to, _from, dragged) => accepts(to.el, dragged) },
      draggable: `.${NODE_BLOCK}`,
      handle: '.structure-bar__handle',
      // presses on these keep their own effect: editing, opening, dragging sheets
      filter: 'input, button, .structure-strip, .sheet-card',
      preventOnFilter: false,
      animation: 150,
      fallbackOnBody: true,
      swapThreshold: 0.65,
      ghostClass: 'sortable-ghost',
      chosenClass: 'sortable-chosen',
      dragClass: 'sortable-drag',
      onMove: (event) => accepts(event.to, event.dragged),
      onEnd: (event) => {
        if (event.from === event.to && event.oldIndex === event.newIndex) return;
        const to = event.to;
        const parentId = to.dataset.container === 'part' ? (to.dataset.partId ?? null) : null;
        callbacks.onStructureChange(applyStructureDrop(structure, parentId, containerNodeIds(to)));
      },
    }),
  );
  return () => {
    for (const sortable of sortables) sortable.destroy();
  };
}
