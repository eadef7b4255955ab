import type { StorageBackend } from './backend';
import { FolderHandleBackend, NO_ACCESS_MESSAGE } from './folder-handle-backend';
import {
  canQueryPermission,
  canRequestPermission,
  ensureReadWrite,
  hasDirectoryPicker,
  hasFilePicker,
  loadStoredHandle,
  pickDirectory,
  pickTextFileWithInput,
  pickTextFileWithPicker,
  RW,
  storeHandle,
  type DirectoryHandle,
  type PickedText,
} from './fs-access';
import { currentHost, type HostInvoke } from './host-bridge';
import { HostCommandBackend, hostAnswer } from './host-backend';
import { textAt } from './record-shapes';
import { persistError } from './persist-error';

export const DEV_SERVER_ADDRESS = 'http://localhost:4173';
export const NO_FOLDER_MESSAGE =
  'Workspace folder is not selected. Choose a folder on disk — books must live in Explorer, not in the browser’s memory.';
export const NO_WRITE_PERMISSION_MESSAGE = 'No permission to write to this folder. In the dialog choose Allow edits.';
export const NO_FOLDER_ACCESS_API_MESSAGE = `Need a Chromium browser with folder access (File System Access). Open ${DEV_SERVER_ADDRESS} in Chrome/Edge (not the editor’s embedded tab).`;

// The browser's chosen folder for this page; the database entry outlives it. Module-wide
// because the browser grants the folder to the page, not to any one object of ours.
let cachedHandle: DirectoryHandle | null = null;

/** Makes a folder handle current, as the picker does; used by the browser fixtures too. */
export function useFolderHandle(handle: DirectoryHandle | null): void {
  cachedHandle = handle;
}

async function rememberedHandle(): Promise<DirectoryHandle | null> {
  if (cachedHandle) return cachedHandle;
  const stored = await loadStoredHandle();
  if (stored) cachedHandle = stored;
  return stored;
}

export async function openStorageBackend(root: string, host: HostInvoke | null = currentHost()): Promise<StorageBackend> {
  if (host) {
    // The workspace is made here, when it is opened, and nowhere else: a folder that goes
    // away later is reported by every command instead of being quietly made again.
    await host('ws_mkdir', { root, rel: '' });
    return new HostCommandBackend(root, host);
  }
  const handle = await rememberedHandle();
  if (!handle) throw persistError(root, undefined, { human: NO_FOLDER_MESSAGE, needsFolder: true });
  if (!(await ensureReadWrite(handle))) {
    throw persistError(handle.name, undefined, { human: NO_ACCESS_MESSAGE, needsFolder: true });
  }
  cachedHandle = handle;
  return new FolderHandleBackend(handle);
}

/**
 * Tells the desktop host which workspace folder this window holds ("" once it lets it go),
 * so that a second start of the program on that folder brings this window forward instead
 * of opening one the folder's lock would refuse. Nothing to tell in a browser; a host that
 * cannot answer for the folder changes nothing here.
 */
export async function announceHeldWorkspace(root: string, host: HostInvoke | null = currentHost()): Promise<void> {
  if (!host) return;
  await host('window_holds_workspace', { root }).catch(() => undefined);
}

function firstPath(answer: unknown): string | null {
  if (Array.isArray(answer)) return typeof answer[0] === 'string' ? answer[0] : null;
  return typeof answer === 'string' ? answer : null;
}

export async function chooseWorkspaceFolder(host: HostInvoke | null = currentHost()): Promise<string | null> {
  if (host) {
    return firstPath(await host('dialog_open', { directory: true, title: 'Where should your books live?' }));
  }
  if (!hasDirectoryPicker()) throw persistError('', undefined, { human: NO_FOLDER_ACCESS_API_MESSAGE });
  const handle = await pickDirectory();
  if (!handle) return null;
  cachedHandle = handle;
  let state: string = 'granted';
  if (canRequestPermission(handle)) state = await handle.requestPermission!(RW);
  else if (canQueryPermission(handle)) state = await handle.queryPermission!(RW);
  if (state !== 'granted') {
    throw persistError(handle.name, undefined, { human: NO_WRITE_PERMISSION_MESSAGE, needsFolder: true });
  }
  void storeHandle(handle).catch(() => undefined);
  return handle.name;
}

export function fileNameOfPath(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return cut < 0 ? path : path.slice(cut + 1);
}

export async function openTextFile(host: HostInvoke | null = currentHost()): Promise<PickedText | null> {
  if (host) {
    const path = firstPath(
      await host('dialog_open', { title: 'Open a text file', filters: [{ name: 'Text', extensions: ['txt', 'md'] }] }),
    );
    if (path === null) return null;
    return { name: fileNameOfPath(path), contents: hostAnswer('ws_read_external', path, await host('ws_read_external', { src: path }), textAt) };
  }
  if (hasFilePicker()) return pickTextFileWithPicker();
  return pickTextFileWithInput();
}

export async function hasFolderAccess(host: HostInvoke | null = currentHost()): Promise<boolean> {
  if (host) return true;
  const handle = await rememberedHandle();
  if (!handle) return false;
  if (!canQueryPermission(handle)) return true;
  return (await handle.queryPermission!(RW)) === 'granted';
}

export async function requestFolderAccess(host: HostInvoke | null = currentHost()): Promise<string> {
  if (host || !cachedHandle) return 'granted';
  if (!canRequestPermission(cachedHandle)) return 'granted';
  return cachedHandle.requestPermission!(RW);
}
