import type { ListEntry, StorageBackend } from './backend';
import type { HostInvoke } from './host-bridge';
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
 * passed on as the host's own text: the host is the authority on what went wrong.
 */
export class HostCommandBackend implements StorageBackend {
  constructor(
    readonly root: string,
    private readonly invoke: HostInvoke,
  ) {}

  async read(path: string): Promise<string> {
    return hostAnswer('ws_read', path, await this.invoke('ws_read', { root: this.root, rel: path }), textAt);
  }

  async write(path: string, text: string): Promise<void> {
    const slashed = path.replace(/\\/g, '/');
    const cut = slashed.lastIndexOf('/');
    if (cut >= 0) await this.invoke('ws_mkdir', { root: this.root, rel: slashed.slice(0, cut) });
    await this.invoke('ws_write', { root: this.root, rel: path, contents: text });
  }

  async append(path: string, text: string): Promise<void> {
    await this.invoke('ws_append', { root: this.root, rel: path, contents: text });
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
