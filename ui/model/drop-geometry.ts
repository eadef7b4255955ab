/** An upright rectangle in screen or desk pixels, as DOMRect gives it. */
export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

// A drop counts as stacking once about a third of the smaller card is covered.
const STACK_OVERLAP = 0.38;

export function overlapRatio(a: Box, b: Box): number {
  const smaller = Math.min(a.width * a.height, b.width * b.height);
  if (smaller <= 0) return 0;
  const width = Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x);
  const height = Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y);
  if (width <= 0 || height <= 0) return 0;
  return (width * height) / smaller;
}

export function isStackDrop(dragged: Box, target: Box): boolean {
  if (overlapRatio(dragged, target) >= STACK_OVERLAP) return true;
  const cx = dragged.x + dragged.width / 2;
  const cy = dragged.y + dragged.height / 2;
  return cx >= target.x && cx <= target.x + target.width && cy >= target.y && cy <= target.y + target.height;
}

/** The candidate the dragged box would stack onto; later candidates win ties, as they lie on top. */
export function bestStackTarget<T extends Box>(dragged: Box, candidates: readonly T[]): T | null {
  let best: T | null = null;
  let bestRatio = -1;
  for (const candidate of candidates) {
    if (!isStackDrop(dragged, candidate)) continue;
    const ratio = overlapRatio(dragged, candidate);
    if (ratio >= bestRatio) {
      best = candidate;
      bestRatio = ratio;
    }
  }
  return best;
}
