// The red threads between desk items: a vector layer over the items, letting the
// pointer through except on the threads themselves. Each thread is four strokes of the
// same curve: a wide invisible one that catches the pointer, a shadow, the thread and a
// fine dashed highlight that gives it a twist.
//
// A hundred threads are costly to paint again, and a thread that changes its curve makes
// the browser paint again everything of its layer around it. So the threads that move
// (those of a dragged item, and the one being drawn) are lifted into a second layer of
// their own for the while, and the still ones are not painted again at every frame.
import type { DeskItem, DeskLink, DeskSide } from '../../model';
import { linkPath, portPoint, type Point } from './geometry';

const SVG = 'http://www.w3.org/2000/svg';

function svg<K extends keyof SVGElementTagNameMap>(tag: K, className: string): SVGElementTagNameMap[K] {
  const element = document.createElementNS(SVG, tag);
  element.setAttribute('class', className);
  return element;
}

export interface ThreadLayer {
  readonly element: HTMLElement;
  setSize(width: number, height: number): void;
  /** Draws every link whose two items are on the desk, marking the selected one. */
  drawAll(links: readonly DeskLink[], items: ReadonlyMap<string, DeskItem>, selectedId: string | null): void;
  /** Redraws the threads tied to one item, after it moved. */
  follow(itemId: string, items: ReadonlyMap<string, DeskItem>): void;
  /** The thread being drawn, from a port to the pointer or to a target port; null removes it. */
  rubber(path: string | null): void;
  /** Lifts the threads of an item about to move into the moving layer; `settle` puts them back. */
  lift(itemId: string): void;
  settle(): void;
}

export function threadLayer(): ThreadLayer {
  const element = document.createElement('div');
  element.className = 'desk-threads-layer';
  element.setAttribute('aria-hidden', 'true');
  const still = svg('svg', 'desk-threads');
  const moving = svg('svg', 'desk-threads desk-threads--moving');
  const threads = svg('g', 'desk-threads__all');
  const lifted = svg('g', 'desk-threads__lifted');
  const rubberPath = svg('path', 'desk-thread__rubber');
  rubberPath.style.display = 'none';
  still.append(threads);
  moving.append(lifted, rubberPath);
  element.append(still, moving);
  // the curves of every drawn thread, by link, and the links of every item
  let drawn = new Map<string, { link: DeskLink; group: SVGGElement; paths: SVGPathElement[] }>();
  let byItem = new Map<string, string[]>();

  const curve = (link: DeskLink, items: ReadonlyMap<string, DeskItem>): string | null => {
    const from = items.get(link.fromId);
    const to = items.get(link.toId);
    // a thread from an item to itself (only a damaged file holds one) would lie across the item
    if (!from || !to || from === to) return null;
    return linkPath(portPoint(from, link.fromSide), link.fromSide, portPoint(to, link.toSide), link.toSide);
  };

  return {
    element,
    setSize(width, height) {
      // called at every frame of a drag: an unchanged size is not set again
      if (still.getAttribute('width') === String(width) && still.getAttribute('height') === String(height)) return;
      for (const layer of [still, moving]) {
        layer.setAttribute('width', String(width));
        layer.setAttribute('height', String(height));
      }
    },
    drawAll(links, items, selectedId) {
      drawn = new Map();
      byItem = new Map();
      const groups: SVGGElement[] = [];
      for (const link of links) {
        const d = curve(link, items);
        if (d === null) continue;
        const group = svg('g', `desk-thread${link.id === selectedId ? ' is-selected' : ''}`);
        group.dataset.linkId = link.id;
        const paths = ['desk-thread__hit', 'desk-thread__shadow', 'desk-thread__line', 'desk-thread__twist'].map((className) => {
          const path = svg('path', className);
          path.setAttribute('d', d);
          return path;
        });
        group.append(...paths);
        groups.push(group);
        drawn.set(link.id, { link, group, paths });
        for (const id of [link.fromId, link.toId]) byItem.set(id, [...(byItem.get(id) ?? []), link.id]);
      }
      threads.replaceChildren(...groups);
      lifted.replaceChildren();
    },
    follow(itemId, items) {
      for (const linkId of byItem.get(itemId) ?? []) {
        const thread = drawn.get(linkId);
        const d = thread ? curve(thread.link, items) : null;
        if (!thread || d === null) continue;
        for (const path of thread.paths) path.setAttribute('d', d);
      }
    },
    rubber(path) {
      rubberPath.style.display = path === null ? 'none' : '';
      if (path !== null) rubberPath.setAttribute('d', path);
    },
    lift(itemId) {
      for (const linkId of byItem.get(itemId) ?? []) {
        const group = drawn.get(linkId)?.group;
        if (group) lifted.append(group);
      }
    },
    settle() {
      if (lifted.childElementCount > 0) threads.append(...lifted.children);
    },
  };
}

/** The rubber thread from a port to a free point: its loose end hangs as if tied on a west side. */
export function rubberPath(start: Point, startSide: DeskSide, end: Point, endSide: DeskSide = 'w'): string {
  return linkPath(start, startSide, end, endSide);
}
