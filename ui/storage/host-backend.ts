import type { AppendOptions, ListEntry, ReadOptions, StorageBackend } from './backend';
import type { HostInvoke } from './host-bridge';
import { hostErrorCode, hostFailure } from './host-commands';
import { persistError } from './persist-error';
import { booleanAt, listAt, objectAt, textAt, type Shape } from './record-shapes';

const listEntryShape: Shape<ListEntry> = (value, where) => {
  const entry = objectAt(value, where);
  textAt(entry.name, `${where}.name`, 4096);
  booleanAt(entry.is_dir, `${where}.is_dir`);
  return entry as unknown as ListEntry;
};

/** A host answer of the wrong shape fails as clearly as a damaged file, naming the path asked about. */
export function hostAnswer<T>(command: string, path: string, value: unknown, shape: Shape<T>): T {
  try {
    return shape(value, `the answer to ${command}`);
  } catch (failure) {
    throw persistError(path, failure, { human: `the host answered ${command} with something unexpected` });
  }
}

/**
 * Forwards every operation to one workspace command of the host. Host failures are
 * passed on as the host's own error (words, code, path): the host is the authority on
 * what went wrong.
 */
export class HostCommandBackend implements StorageBackend {
  private readonly invoke: HostInvoke;

  constructor(
    readonly root: string,
    private readonly rawInvoke: HostInvoke,
  ) {
    this.invoke = (command, args) => rawInvoke(command, args).catch((failure: unknown) => this.explain(failure));
  }

  /**
   * A path gone missing while the whole workspace folder was being deleted or moved is
   * the workspace gone, which is what the writer must hear; the host can only tell once
   * the folder itself is gone, so it is asked again.
   */
  private async explain(failure: unknown): Promise<never> {
    const code = hostErrorCode(failure);
    if (code === 'not-found' || code === 'not-a-folder') {
      const gone = await this.rawInvoke('ws_exists', { root: this.root, rel: '' }).then(
        () => null,
        (again: unknown) => (hostErrorCode(again) === 'workspace-missing' ? (again as Error) : null),
      );
      if (gone) throw hostFailure(gone.message, 'workspace-missing', (failure as { path?: string }).path ?? '');
    }
    throw failure;
  }

  async read(path: string, options: ReadOptions = {}): Promise<string> {
    const args: Record<string, unknown> = { root: this.root, rel: path };
    if (options.maxBytes !== undefined) args.maxBytes = options.maxBytes;
    if (options.lossy) args.lossy = true;
    return hostAnswer('ws_read', path, await this.invoke('ws_read', args), textAt);
  }

  async write(path: string, text: string): Promise<void> {
    const slashed = path.replace(/\\/g, '/');
    const cut = slashed.lastIndexOf('/');
    if (cut >= 0) await this.invoke('ws_mkdir', { root: this.root, rel: slashed.slice(0, cut) });
    await this.invoke('ws_write', { root: this.root, rel: path, contents: text });
  }

  async append(path: string, text: string, options: AppendOptions = {}): Promise<void> {
    await this.invoke('ws_append', { root: this.root, rel: path, contents: text, ...(options.startLine ? { startLine: true } : {}) });
  }

  async createExclusive(path: string, text: string): Promise<boolean> {
    return hostAnswer('ws_create', path, await this.invoke('ws_create', { root: this.root, rel: path, contents: text }), booleanAt);
  }

  async list(path: string): Promise<ListEntry[]> {
    return hostAnswer('ws_list', path, await this.invoke('ws_list', { root: this.root, rel: path }), (value, where) => listAt(value, where, listEntryShape));
  }

  async exists(path: string): Promise<boolean> {
    return hostAnswer('ws_exists', path, await this.invoke('ws_exists', { root: this.root, rel: path }), booleanAt);
  }

  async mkdir(path: string): Promise<void> {
    await this.invoke('ws_mkdir', { root: this.root, rel: path });
  }

  async remove(path: string): Promise<void> {
    await this.invoke('ws_remove', { root: this.root, rel: path });
  }

  async rename(from: string, to: string): Promise<void> {
    await this.invoke('ws_rename', { root: this.root, fromRel: from, toRel: to });
  }
}
