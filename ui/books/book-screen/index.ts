export type { BookScreenProps, BookSpace, BookViewCallbacks, ManuscriptLeaf, StructureFocus } from '../shared';
export { renderBookScreen } from './render-book-screen';
export { SPACE_VIEWS, type SpaceView, type SpaceViewRender } from './space-views';
export { ALL_SPACES, MANUSCRIPT_HEADING, MANUSCRIPT_SPACES, UPPER_SPACES, railLabel, spaceInfo, spaceTitle, type SpaceInfo } from './spaces';
// The shared cards live in their own folder so that the space views can use them without
// importing the screen that draws the views; they are offered here as well.
export * from '../cards';
