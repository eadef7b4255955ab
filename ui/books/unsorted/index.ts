// The Unsorted pile of the book screen.
export { renderUnsorted, type UnsortedCallbacks } from './unsorted-view';
