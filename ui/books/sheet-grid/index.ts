// The fixed grid of sheets that Unsorted and Cut lay out on a desk.
export { gridCanvasSize, gridSlot } from './grid-slots';
export { gridDesk, type GridDesk } from './grid-desk';
