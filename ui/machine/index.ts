// What the rest of the interface may use of the machine view.
export {
  CHAR_WIDTH_FLOOR_PX,
  FALLBACK_CHAR_WIDTH_PX,
  LINE_HEIGHT_PX,
  NOMINAL_ROWS,
  PAGE_COLUMNS,
  glyphOpacity,
  glyphWeight,
  pageRowsFor,
  readPageMetrics,
  type PageMetrics,
} from './geometry';
export { chromeStateFor, calloutText, type ChromeState } from './chrome-state';
export { buildMachineScene } from './scene';
export { MachineView, type ShownMachine } from './machine-view';
export { canZoomIn, canZoomOut, roundZoom, steppedZoom, ZOOM_STEP } from './zoom';
// the platen knob is the machine's own part: its folder decides what it shows
export * from './knob';
// the sheet snapshot's painter, for the export that saves it and the earlier versions' preview
export { SheetImage, paintSheet, renderSheetPng, sheetImageSize } from './sheet-image';
