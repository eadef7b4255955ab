// Bundled into a page of headless Chromium: hands the storage modules to the test, with
// fresh folders of the origin's private file system as real directory handles.
import { newSheetRecord } from '../../model';
import { FolderHandleBackend } from '../folder-handle-backend';
import { storeHandle, type DirectoryHandle } from '../fs-access';
import { hasLegacyRecords, migrateLegacyRecords } from '../legacy-records';
import { LibraryStore } from '../library-store';
import { textOfSheet } from '../mirror-format';
import { paginateText } from '../text-layout';
import { chooseWorkspaceFolder, hasFolderAccess, openStorageBackend, useFolderHandle } from '../workspace-access';
import { readWorkspaceSettings, writeWorkspaceSettings } from '../workspace-settings';

let counter = 0;

async function freshFolder(): Promise<DirectoryHandle> {
  const root = await navigator.storage.getDirectory();
  return (await root.getDirectoryHandle(`t${Date.now()}-${counter++}`, { create: true })) as DirectoryHandle;
}

/** A handle that answers permission questions as a person would, and fails its next file opens with a browser access error. */
function guardedHandle(real: DirectoryHandle, answers: { query: string; request: string }, failures: { left: number }): DirectoryHandle {
  return new Proxy(real, {
    get(target, key) {
      if (key === 'queryPermission') return async () => answers.query;
      if (key === 'requestPermission') {
        return async () => {
          if (answers.request === 'throw') throw new DOMException('User activation is required to request permissions.', 'SecurityError');
          return answers.request;
        };
      }
      if (key === 'getFileHandle' || key === 'getDirectoryHandle') {
        return (...args: unknown[]) => {
          if (failures.left > 0) {
            failures.left--;
            return Promise.reject(new DOMException('access revoked', 'NotAllowedError'));
          }
          return (target[key] as (...a: unknown[]) => unknown).apply(target, args);
        };
      }
      const value = Reflect.get(target, key, target);
      return typeof value === 'function' ? value.bind(target) : value;
    },
  });
}

function described(error: unknown) {
  const e = error as { name?: string; message?: string; needsFolder?: boolean; path?: string };
  return { name: e.name, message: e.message, needsFolder: e.needsFolder, path: e.path };
}

const api = {
  FolderHandleBackend,
  LibraryStore,
  chooseWorkspaceFolder,
  hasFolderAccess,
  hasLegacyRecords,
  migrateLegacyRecords,
  newSheetRecord,
  openStorageBackend,
  paginateText,
  readWorkspaceSettings,
  storeHandle,
  textOfSheet,
  useFolderHandle,
  writeWorkspaceSettings,
  freshFolder,
  guardedHandle,
  described,
};

(window as unknown as { storageTest: typeof api }).storageTest = api;
export type StorageTestApi = typeof api;
