// The bound reading view of the book screen.
export { renderBoundView, type BoundSaveMenu, type BoundView, type BoundViewCallbacks } from './bound-view';
