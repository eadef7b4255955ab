export { startApplication, NO_FOLDER_SELECTED, NO_FOLDER_ACCESS, ACCESS_RESTORED, SAVED } from './controller';
export type { Controller, OpenTarget } from './controller-api';
export { initialState, type ControllerState, type Screen } from './state';
export { createSaveHandlers, type SaveHandlers } from './save-handlers';
export { storageErrorView, storageErrorStatus, STORAGE_ERROR_HEADING, STORAGE_ERROR_NOTE } from './storage-error';
export { createWorkspaceLock, LOCK_FILE, LOCKED_MESSAGE, LOCK_LOST_MESSAGE, type WorkspaceLock } from './workspace-lock';
