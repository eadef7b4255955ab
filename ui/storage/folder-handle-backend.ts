import type { AppendOptions, ListEntry, ReadOptions, StorageBackend } from './backend';
import { createKeyedQueue } from './keyed-queue';
import { hostFailure } from './host-commands';
import { directoryEntries, ensureReadWrite, type DirectoryHandle } from './fs-access';
import { persistError } from './persist-error';

const ACCESS_ERRORS = new Set(['NotReadableError', 'NotAllowedError', 'SecurityError']);

export const NO_ACCESS_MESSAGE = 'No access to the workspace folder. Choose it again.';
export const ACCESS_LOST_MESSAGE = 'Could not read or write the file. Choose the workspace folder again.';

function isAccessError(error: unknown): boolean {
  return typeof error === 'object' && error !== null && ACCESS_ERRORS.has((error as { name?: string }).name ?? '');
}

function namesOf(path: string): string[] {
  return path.split('/').filter((name) => name !== '');
}

/** The browser commits the new contents only when the stream closes; a failed write is aborted. */
async function writeThrough(fileHandle: FileSystemFileHandle, keepExistingData: boolean, write: (stream: FileSystemWritableFileStream) => Promise<void>): Promise<void> {
  const stream = await fileHandle.createWritable({ keepExistingData });
  try {
    await write(stream);
    await stream.close();
  } catch (failure) {
    try {
      await stream.abort();
    } catch {
      // the write's own failure is the one worth reporting
    }
    throw failure;
  }
}

function writeWholeFile(fileHandle: FileSystemFileHandle, text: string): Promise<void> {
  return writeThrough(fileHandle, false, (stream) => stream.write(text));
}

interface Walked {
  folder: FileSystemDirectoryHandle;
  last: string | null;
}

/**
 * A workspace folder reached through the browser's File System Access interface.
 * Browsers revoke access when they please, so every operation re-checks permission
 * and retries once before asking the writer to choose the folder again.
 */
export class FolderHandleBackend implements StorageBackend {
  private readonly queue = createKeyedQueue();

  constructor(readonly handle: DirectoryHandle) {}

  read(path: string, options: ReadOptions = {}): Promise<string> {
    return this.withAccess(path, () => this.readNow(path, options));
  }

  write(path: string, text: string): Promise<void> {
    return this.enqueue(() => this.withAccess(path, () => this.writeNow(path, text)));
  }

  append(path: string, text: string, options: AppendOptions = {}): Promise<void> {
    return this.enqueue(() => this.withAccess(path, () => this.appendNow(path, text, options)));
  }

  /**
   * The browser has no exclusive create: the file is written only when it is missing, then
   * read back; a second program that wrote in between leaves its own text, and then the
   * name was not ours.
   */
  createExclusive(path: string, text: string): Promise<boolean> {
    return this.enqueue(() =>
      this.withAccess(path, async () => {
        const { folder, last } = await this.walk(path, true);
        if (last === null) throw new Error('cannot write directory');
        const taken = await folder.getFileHandle(last).then(
          () => true,
          () => folder.getDirectoryHandle(last).then(
            () => true,
            () => false,
          ),
        );
        if (taken) return false;
        await writeWholeFile(await folder.getFileHandle(last, { create: true }), text);
        return (await (await folder.getFileHandle(last)).getFile().then((file) => file.text())) === text;
      }),
    );
  }

  list(path: string): Promise<ListEntry[]> {
    return this.withAccess(path, async () => {
      const { folder, last } = await this.walk(path, false);
      const target = last === null ? folder : await folder.getDirectoryHandle(last);
      const entries = (await directoryEntries(target)).map((entry) => ({ name: entry.name, is_dir: entry.kind === 'directory' }));
      return entries.sort((a, b) => a.name.localeCompare(b.name));
    });
  }

  async exists(path: string): Promise<boolean> {
    try {
      return await this.withAccess(path, async () => {
        const { folder, last } = await this.walk(path, false);
        if (last === null) return true;
        try {
          await folder.getFileHandle(last);
        } catch {
          await folder.getDirectoryHandle(last);
        }
        return true;
      });
    } catch {
      return false;
    }
  }

  mkdir(path: string): Promise<void> {
    return this.withAccess(path, async () => {
      let folder: FileSystemDirectoryHandle = this.handle;
      for (const name of namesOf(path)) folder = await folder.getDirectoryHandle(name, { create: true });
    });
  }

  remove(path: string): Promise<void> {
    return this.withAccess(path, () => this.removeNow(path));
  }

  rename(from: string, to: string): Promise<void> {
    return this.enqueue(() => this.withAccess(from, () => this.renameNow(from, to)));
  }

  /** Writes and renames land in call order, each after the previous one has settled. */
  private enqueue<T>(operation: () => Promise<T>): Promise<T> {
    return this.queue.run('', operation);
  }

  private async withAccess<T>(path: string, operation: () => Promise<T>): Promise<T> {
    await ensureReadWrite(this.handle);
    try {
      return await operation();
    } catch (first) {
      if (!isAccessError(first)) throw first;
      if (!(await ensureReadWrite(this.handle))) {
        throw persistError(path, first, { human: NO_ACCESS_MESSAGE, needsFolder: true });
      }
      try {
        return await operation();
      } catch (second) {
        throw persistError(path, second, { human: ACCESS_LOST_MESSAGE, needsFolder: true });
      }
    }
  }

  private async walk(path: string, create: boolean): Promise<Walked> {
    const names = namesOf(path);
    if (names.length === 0) return { folder: this.handle, last: null };
    let folder: FileSystemDirectoryHandle = this.handle;
    for (const name of names.slice(0, -1)) folder = await folder.getDirectoryHandle(name, { create });
    return { folder, last: names[names.length - 1]! };
  }

  private async readNow(path: string, options: ReadOptions): Promise<string> {
    const { folder, last } = await this.walk(path, false);
    if (last === null) throw new Error('cannot read directory');
    const file = await (await folder.getFileHandle(last)).getFile();
    if (options.maxBytes !== undefined && file.size > options.maxBytes) {
      throw hostFailure(`file is larger than ${options.maxBytes} bytes, more than such a file ever holds`, 'too-large', path);
    }
    const bytes = await file.arrayBuffer();
    try {
      return new TextDecoder('utf-8', { fatal: !options.lossy }).decode(bytes);
    } catch {
      throw hostFailure('stream did not contain valid UTF-8', 'invalid-utf8', path);
    }
  }

  private async writeNow(path: string, text: string): Promise<void> {
    const { folder, last } = await this.walk(path, true);
    if (last === null) throw new Error('cannot write directory');
    await writeWholeFile(await folder.getFileHandle(last, { create: true }), text);
  }

  private async appendNow(path: string, text: string, options: AppendOptions): Promise<void> {
    const { folder, last } = await this.walk(path, true);
    if (last === null) throw new Error('cannot write directory');
    const file = await folder.getFileHandle(last, { create: true });
    const present = await file.getFile();
    const endsCut = options.startLine === true && present.size > 0 && new Uint8Array(await present.slice(present.size - 1).arrayBuffer())[0] !== 0x0a;
    await writeThrough(file, true, async (stream) => {
      await stream.seek(present.size);
      await stream.write(endsCut ? `\n${text}` : text);
    });
  }

  private async removeNow(path: string): Promise<void> {
    const { folder, last } = await this.walk(path, false);
    if (last === null) throw new Error('cannot remove root');
    await folder.removeEntry(last, { recursive: true });
  }

  private async renameNow(from: string, to: string): Promise<void> {
    const fromNames = namesOf(from);
    const toNames = namesOf(to);
    if (fromNames.length === 1 && toNames.length === 1) {
      const folder = await this.handle.getDirectoryHandle(fromNames[0]!).catch(() => null);
      if (folder) {
        const movable = folder as DirectoryHandle;
        if (typeof movable.move === 'function') {
          await movable.move(this.handle, toNames[0]!);
          return;
        }
        const target = await this.handle.getDirectoryHandle(toNames[0]!, { create: true });
        await this.copyTree(folder, target);
        await this.handle.removeEntry(fromNames[0]!, { recursive: true });
        return;
      }
    }
    const text = await this.readNow(from, { lossy: true });
    await this.writeNow(to, text);
    await this.withAccess(from, () => this.removeNow(from));
  }

  private async copyTree(source: FileSystemDirectoryHandle, target: FileSystemDirectoryHandle): Promise<void> {
    for (const entry of await directoryEntries(source)) {
      if (entry.kind === 'directory') {
        const sub = await target.getDirectoryHandle(entry.name, { create: true });
        await this.copyTree(entry as FileSystemDirectoryHandle, sub);
      } else {
        const text = await (await (entry as FileSystemFileHandle).getFile()).text();
        await writeWholeFile(await target.getFileHandle(entry.name, { create: true }), text);
      }
    }
  }
}
