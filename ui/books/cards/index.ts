export { CONTEXT_SAVE_LABEL, EXPORT_FORMATS, type ExportFormat, type ManuscriptPaper } from './export-formats';
export { BLANK_SHEET_PREVIEW, fillPreview, previewLines } from './preview-lines';
export { appendCardFormatGroup, cardMenuItem, closeCardMenu, onCardMenuRequest, openCardMenu, type CardMenuPlace } from './card-menu';
export {
  CARD_HEIGHT,
  CARD_WIDTH,
  EARLIER_VERSIONS,
  sheetStackMenu,
  cardSheetIds,
  sheetCard,
  stackCardSize,
  stackLayerTurn,
  type SheetCardCallbacks,
  type SheetCardOptions,
} from './sheet-card';
export { addMenu, type AddMenu, type AddMenuItem } from './add-menu';
export { sheetPreviewLoader, type PreviewLoader } from './sheet-preview';
export { el } from './dom';
