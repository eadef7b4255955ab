// Where threads meet the items and how they run, in desk pixels on the items' nominal
// boxes (a stack is drawn larger, but ties its threads to a single sheet's box).
import { deskItemSize, type Box, type DeskItem, type DeskSide } from '../../model';

export interface Point {
  x: number;
  y: number;
}

const SIDES: readonly DeskSide[] = ['n', 'e', 's', 'w'];
export const SIDE_DIRECTIONS: Record<DeskSide, Point> = { n: { x: 0, y: -1 }, e: { x: 1, y: 0 }, s: { x: 0, y: 1 }, w: { x: -1, y: 0 } };

// How far around an item a released thread still finds it, and the least length of a thread's handles.
const LINK_REACH = 24;
const MIN_HANDLE = 36;
const EXTENT_MARGIN = 48;

type Placed = Pick<DeskItem, 'id' | 'kind' | 'x' | 'y'>;

export function portPoint(item: Omit<Placed, 'id'>, side: DeskSide): Point {
  const { width, height } = deskItemSize(item.kind);
  switch (side) {
    case 'n':
      return { x: item.x + width / 2, y: item.y };
    case 'e':
      return { x: item.x + width, y: item.y + height / 2 };
    case 's':
      return { x: item.x + width / 2, y: item.y + height };
    default:
      return { x: item.x, y: item.y + height / 2 };
  }
}

const squared = (a: Point, b: Point): number => (a.x - b.x) ** 2 + (a.y - b.y) ** 2;

export function nearestPort(item: Omit<Placed, 'id'>, point: Point): DeskSide {
  let best: DeskSide = 'n';
  let bestDistance = Infinity;
  for (const side of SIDES) {
    const distance = squared(portPoint(item, side), point);
    if (distance < bestDistance) {
      best = side;
      bestDistance = distance;
    }
  }
  return best;
}

export interface LinkTarget {
  itemId: string;
  side: DeskSide;
}

export function findLinkTarget(items: readonly Placed[], point: Point, sourceId: string): LinkTarget | null {
  for (const item of items) {
    if (item.id === sourceId) continue;
    const { width, height } = deskItemSize(item.kind);
    if (point.x >= item.x - LINK_REACH && point.x <= item.x + width + LINK_REACH && point.y >= item.y - LINK_REACH && point.y <= item.y + height + LINK_REACH) {
      return { itemId: item.id, side: nearestPort(item, point) };
    }
  }
  let best: LinkTarget | null = null;
  let bestDistance = LINK_REACH * LINK_REACH;
  for (const item of items) {
    if (item.id === sourceId) continue;
    for (const side of SIDES) {
      const distance = squared(portPoint(item, side), point);
      if (distance < bestDistance || (best === null && distance <= bestDistance)) {
        best = { itemId: item.id, side };
        bestDistance = distance;
      }
    }
  }
  return best;
}

/** One cubic curve leaving each end along its side's direction, so threads hang off the edges they are tied to. */
export function linkPath(start: Point, startSide: DeskSide, end: Point, endSide: DeskSide): string {
  const handle = Math.max(MIN_HANDLE, 0.4 * Math.sqrt(squared(start, end)));
  const a = SIDE_DIRECTIONS[startSide];
  const b = SIDE_DIRECTIONS[endSide];
  const c1 = { x: start.x + handle * a.x, y: start.y + handle * a.y };
  const c2 = { x: end.x + handle * b.x, y: end.y + handle * b.y };
  const f = (n: number) => Math.round(n * 100) / 100;
  return `M${f(start.x)} ${f(start.y)}C${f(c1.x)} ${f(c1.y)} ${f(c2.x)} ${f(c2.y)} ${f(end.x)} ${f(end.y)}`;
}

export function deskExtent(items: readonly Omit<Placed, 'id'>[]): { width: number; height: number } {
  let width = 320;
  let height = 240;
  for (const item of items) {
    const size = deskItemSize(item.kind);
    width = Math.max(width, item.x + size.width + EXTENT_MARGIN);
    height = Math.max(height, item.y + size.height + EXTENT_MARGIN);
  }
  return { width, height };
}

/** The upright box a box turned about its centre covers on screen. */
export function uprightBox(x: number, y: number, width: number, height: number, degrees: number): Box {
  const turn = (degrees * Math.PI) / 180;
  const cos = Math.abs(Math.cos(turn));
  const sin = Math.abs(Math.sin(turn));
  const w = width * cos + height * sin;
  const h = width * sin + height * cos;
  return { x: x + width / 2 - w / 2, y: y + height / 2 - h / 2, width: w, height: h };
}

/**
 * The scroll position that brings a box into view while moving as little as possible,
 * never below zero.
 */
export function scrollToShow(view: { left: number; top: number; width: number; height: number }, box: Box): { left: number; top: number } {
  const axis = (start: number, length: number, from: number, size: number): number => {
    if (from < start) return Math.max(0, from);
    if (from + size > start + length) return Math.max(0, from + size - length);
    return start;
  };
  return { left: axis(view.left, view.width, box.x, box.width), top: axis(view.top, view.height, box.y, box.height) };
}

/** The sides two items face each other by: where a thread tied by keys runs between them. */
export function facingSides(from: Omit<Placed, 'id'>, to: Omit<Placed, 'id'>): { fromSide: DeskSide; toSide: DeskSide } {
  const centre = (item: Omit<Placed, 'id'>): Point => {
    const { width, height } = deskItemSize(item.kind);
    return { x: item.x + width / 2, y: item.y + height / 2 };
  };
  return { fromSide: nearestPort(from, centre(to)), toSide: nearestPort(to, centre(from)) };
}
