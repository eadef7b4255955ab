import { PAPER_SIZE } from '../../model';

// Unsorted and Cut lay their items out in a fixed grid: four columns a paper and a gap
// apart, rows likewise, each slot nudged by a small fixed jitter so the sheets lie as if
// dropped by hand. Nothing of these positions is ever stored.

const MARGIN = 28;
const GAP = 18;
const COLUMNS = 4;
const COLUMN_STEP = PAPER_SIZE.width + GAP;
const ROW_STEP = PAPER_SIZE.height + GAP;
const EDGE = 48;
const MIN_WIDTH = 320;
const MIN_HEIGHT = 240;

export function gridSlot(index: number): { x: number; y: number } {
  return {
    x: MARGIN + (index % COLUMNS) * COLUMN_STEP + (((index * 17) % 13) - 6),
    y: MARGIN + Math.floor(index / COLUMNS) * ROW_STEP + (((index * 23) % 11) - 5),
  };
}

/** The canvas that holds n slots, never smaller than the viewport it is seen through. */
export function gridCanvasSize(count: number, viewport: { width: number; height: number }): { width: number; height: number } {
  let width = Math.max(MIN_WIDTH, viewport.width);
  let height = Math.max(MIN_HEIGHT, viewport.height);
  for (let i = 0; i < count; i++) {
    const { x, y } = gridSlot(i);
    width = Math.max(width, x + PAPER_SIZE.width + EDGE);
    height = Math.max(height, y + PAPER_SIZE.height + EDGE);
  }
  return { width, height };
}
