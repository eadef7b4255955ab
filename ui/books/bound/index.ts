// The bound reading view of the book screen.
export { renderBoundView, type BoundView, type BoundViewCallbacks } from './bound-view';
export { EXPORT_FORMATS, type BoundSaveHandler, type ExportFormat, type MenuResult } from './bound-save-menu';
