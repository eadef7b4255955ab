// What the book screen and the space views it draws (desk, structure) share: the spaces,
// the callback set and the props of a render, below every one of them.
export type { BookScreenProps, BookSpace, BookViewCallbacks, ManuscriptLeaf, StructureFocus } from './types';
