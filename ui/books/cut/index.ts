// The Cut space of the book screen: removed items and their restore.
export { renderCut, type CutCallbacks } from './cut-view';
export { cutGroups, type CutGroup } from './cut-groups';
