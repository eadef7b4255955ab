// The bound reading view of the book screen.
export { renderBoundView, type BoundView, type BoundViewCallbacks } from './bound-view';
export { type BoundSaveHandler, type MenuResult } from './bound-save-menu';
