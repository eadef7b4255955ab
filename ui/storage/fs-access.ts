// The browser's File System Access interface, kept in one place: the handle types with
// the permission methods that the standard DOM typings lack, the pickers, and the
// IndexedDB store in which the chosen folder outlives the page.

export type PermissionAnswer = 'granted' | 'denied' | 'prompt';

interface PermissionMethods {
  queryPermission?: (descriptor: { mode: 'readwrite' }) => Promise<PermissionAnswer>;
  requestPermission?: (descriptor: { mode: 'readwrite' }) => Promise<PermissionAnswer>;
}

export type DirectoryHandle = FileSystemDirectoryHandle &
  PermissionMethods & {
    move?: (parent: FileSystemDirectoryHandle, name: string) => Promise<void>;
  };

export const RW = { mode: 'readwrite' } as const;

/** Entries of a folder; the async-iterable typings are not part of the DOM library we build against. */
export async function directoryEntries(handle: FileSystemDirectoryHandle): Promise<FileSystemHandle[]> {
  const found: FileSystemHandle[] = [];
  const iterable = (handle as unknown as { values(): AsyncIterable<FileSystemHandle> }).values();
  for await (const entry of iterable) found.push(entry);
  return found;
}

export function canQueryPermission(handle: DirectoryHandle): boolean {
  return typeof handle.queryPermission === 'function';
}

export function canRequestPermission(handle: DirectoryHandle): boolean {
  return typeof handle.requestPermission === 'function';
}

/**
 * Whether the folder may be read and written now, asking the writer when the browser
 * wants an answer. Handles that cannot be asked about permissions (the origin's private
 * file system) are always usable.
 */
export async function ensureReadWrite(handle: DirectoryHandle): Promise<boolean> {
  try {
    if (canQueryPermission(handle) && (await handle.queryPermission!(RW)) === 'granted') return true;
  } catch {
    // a handle that cannot answer falls through to a request
  }
  if (!canRequestPermission(handle)) return true;
  try {
    return (await handle.requestPermission!(RW)) === 'granted';
  } catch {
    // the browser refuses to ask without a click of the writer's; that is no access yet
    return false;
  }
}

const DB_NAME = 'clattern-workspace';
const DB_STORE = 'handles';
const ROOT_KEY = 'root';

function openHandleDatabase(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(DB_NAME, 1);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(DB_STORE)) request.result.createObjectStore(DB_STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

export async function loadStoredHandle(): Promise<DirectoryHandle | null> {
  if (typeof indexedDB === 'undefined') return null;
  try {
    const db = await openHandleDatabase();
    try {
      return await new Promise<DirectoryHandle | null>((resolve, reject) => {
        const request = db.transaction(DB_STORE, 'readonly').objectStore(DB_STORE).get(ROOT_KEY);
        request.onsuccess = () => resolve((request.result as DirectoryHandle | undefined) ?? null);
        request.onerror = () => reject(request.error);
      });
    } finally {
      db.close();
    }
  } catch {
    return null;
  }
}

export async function storeHandle(handle: DirectoryHandle): Promise<void> {
  const db = await openHandleDatabase();
  try {
    await new Promise<void>((resolve, reject) => {
      const transaction = db.transaction(DB_STORE, 'readwrite');
      transaction.objectStore(DB_STORE).put(handle, ROOT_KEY);
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => reject(transaction.error);
    });
  } finally {
    db.close();
  }
}

interface PickerWindow {
  showDirectoryPicker?: (options: { mode: 'readwrite' }) => Promise<DirectoryHandle>;
  showOpenFilePicker?: (options: {
    multiple: boolean;
    types: { description: string; accept: Record<string, string[]> }[];
  }) => Promise<FileSystemFileHandle[]>;
}

function pickers(): PickerWindow {
  return globalThis as unknown as PickerWindow;
}

export function hasDirectoryPicker(): boolean {
  return typeof pickers().showDirectoryPicker === 'function';
}

/** The chosen folder, or null when the writer cancelled the picker. */
export async function pickDirectory(): Promise<DirectoryHandle | null> {
  try {
    return await pickers().showDirectoryPicker!({ mode: 'readwrite' });
  } catch (error) {
    if (error instanceof DOMException && error.name === 'AbortError') return null;
    throw error;
  }
}

export interface PickedText {
  name: string;
  contents: string;
}

export function hasFilePicker(): boolean {
  return typeof pickers().showOpenFilePicker === 'function';
}

export async function pickTextFileWithPicker(): Promise<PickedText | null> {
  const files = await pickers().showOpenFilePicker!({
    multiple: false,
    types: [{ description: 'Text', accept: { 'text/plain': ['.txt', '.md'] } }],
  });
  const handle = files[0];
  if (!handle) return null;
  const file = await handle.getFile();
  return { name: file.name, contents: await file.text() };
}

/**
 * The fallback for browsers without a file picker. A file input gives no signal when
 * the writer closes it without choosing; the window regaining focus with nothing chosen
 * is taken as the cancel, so the request does not hang forever.
 */
export function pickTextFileWithInput(): Promise<PickedText | null> {
  return new Promise((resolve, reject) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = '.txt,.md,text/plain,text/markdown';
    input.style.display = 'none';
    let settled = false;
    const finish = (result: PickedText | null, error?: unknown) => {
      if (settled) return;
      settled = true;
      window.removeEventListener('focus', onFocus);
      input.remove();
      if (error !== undefined) reject(error);
      else resolve(result);
    };
    const onFocus = () => {
      // the change event follows the focus event when a file was chosen
      setTimeout(() => {
        if (!input.files || input.files.length === 0) finish(null);
      }, 500);
    };
    input.addEventListener('change', () => {
      const file = input.files?.[0];
      if (!file) return finish(null);
      file.text().then(
        (contents) => finish({ name: file.name, contents }),
        (error: unknown) => finish(null, error),
      );
    });
    input.addEventListener('cancel', () => finish(null));
    document.body.append(input);
    window.addEventListener('focus', onFocus, { once: true });
    input.click();
  });
}
