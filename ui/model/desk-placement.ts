import { deskItemSize } from './desk-items';
import type { DeskItem, DeskItemKind, DeskSide } from './records';

export const DESK_SPACING = 18;
export const DESK_CLEARANCE = 6;
// Grid steps of the placement search: a paper's width, and the taller of the two
// item heights, each with the spacing between neighbours.
const COLUMN_STEP = 123 + DESK_SPACING;
const ROW_STEP = 174 + DESK_SPACING;
const GRID_COLUMNS = 4;
const GRID_PLACES = 120;

type Placed = Pick<DeskItem, 'kind' | 'x' | 'y'>;

export interface DeskPoint {
  x: number;
  y: number;
}

function isFree(items: readonly Placed[], x: number, y: number, kind: DeskItemKind | string): boolean {
  const { width, height } = deskItemSize(kind);
  return items.every((item) => {
    const size = deskItemSize(item.kind);
    const blocks =
      x < item.x + size.width + DESK_CLEARANCE &&
      x + width + DESK_CLEARANCE > item.x &&
      y < item.y + size.height + DESK_CLEARANCE &&
      y + height + DESK_CLEARANCE > item.y;
    return !blocks;
  });
}

/** The first clear place of a loose grid that starts at (x0, y0); the jitter keeps new items from lining up like tiles. */
export function findFreeSpot(
  items: readonly Placed[],
  x0: number,
  y0: number,
  kind: DeskItemKind | string,
): DeskPoint {
  for (let r = 0; r < GRID_PLACES; r += 1) {
    const column = r % GRID_COLUMNS;
    const row = Math.floor(r / GRID_COLUMNS);
    const jx = ((r * 17) % 13) - 6;
    const jy = ((r * 23) % 11) - 5;
    const x = x0 + column * COLUMN_STEP + jx;
    const y = y0 + row * ROW_STEP + jy;
    if (isFree(items, x, y, kind)) return { x, y };
  }
  return { x: x0, y: y0 + items.length * ROW_STEP };
}

/** A place for a new item beside the anchor: right, below, below right, left, else the grid below it. */
export function placeNextTo(items: readonly Placed[], anchor: Placed, kind: DeskItemKind | string): DeskPoint {
  const { width } = deskItemSize(kind);
  const anchorSize = deskItemSize(anchor.kind);
  const right = anchor.x + anchorSize.width + DESK_SPACING;
  const below = anchor.y + anchorSize.height + DESK_SPACING;
  const candidates: DeskPoint[] = [
    { x: right, y: anchor.y },
    { x: anchor.x, y: below },
    { x: right, y: below },
    { x: anchor.x - width - DESK_SPACING, y: anchor.y },
  ];
  const found = candidates.find(({ x, y }) => x >= 0 && y >= 0 && isFree(items, x, y, kind));
  return found ?? findFreeSpot(items, anchor.x, below, kind);
}

function centre(item: Placed): DeskPoint {
  const { width, height } = deskItemSize(item.kind);
  return { x: item.x + width / 2, y: item.y + height / 2 };
}

/** The ports by which a thread from a to b leaves a and reaches b. */
export function facingSides(a: Placed, b: Placed): { fromSide: DeskSide; toSide: DeskSide } {
  const from = centre(a);
  const to = centre(b);
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  if (Math.abs(dx) > Math.abs(dy)) return dx > 0 ? { fromSide: 'e', toSide: 'w' } : { fromSide: 'w', toSide: 'e' };
  return dy > 0 ? { fromSide: 's', toSide: 'n' } : { fromSide: 'n', toSide: 's' };
}
