// The library home and the first-run setup screen, the overlays the library opens, and
// the pure builders the controller makes the screen's records with.
export type { LibraryHomeCallbacks, SetupCallbacks } from './callbacks';
export {
  captionCounts,
  continueCard,
  countsLine,
  DESK_LOCATION,
  folderNumber,
  libraryCard,
  type ContinueCard,
  type LibraryCard,
  type LoadedBook,
} from './cards';
export { FOLDER_PAINT, folderColour, isDarkFolder, type FolderColour } from './folder-colour';
export { captionDateTime, stampDate } from './dates';
export { renderLibrary, type LibraryOptions, type LibraryView } from './library-screen';
export { renderSetup, updateSetupPath } from './setup-screen';
export { closeFolderMenus } from './folder-menu';
export { openNewBookOverlay, openRenameOverlay, type NewBookHandlers, type RenameHandlers } from './title-overlay';
export { openImportOverlay, type ImportChoice, type ImportHandlers } from './import-overlay';
export { openSearchOverlay, type SearchHandlers } from './search-overlay';
