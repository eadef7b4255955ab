export { startApplication } from './controller';
export { NO_FOLDER_SELECTED, NO_FOLDER_ACCESS } from './navigation';
export { ACCESS_RESTORED } from './workspace';
export { SAVED, type OpenTarget } from './open-book';
export { initialState, type ControllerState, type Screen } from './state';
export { createSaveHandlers, type SaveHandlers } from './save-handlers';
export { storageErrorView, storageErrorStatus, OPEN_ANYWAY, STORAGE_ERROR_HEADING, STORAGE_ERROR_NOTE } from './storage-error';
export { createWorkspaceLock, LOCK_FILE, LOCKED_MESSAGE, LOCK_LOST_MESSAGE, openElsewhereMessage, type WorkspaceLock } from './workspace-lock';
