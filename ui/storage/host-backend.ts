import type { ListEntry, StorageBackend } from './backend';
import type { HostInvoke } from './host-bridge';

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
    return (await this.invoke('ws_read', { root: this.root, rel: path })) as string;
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
    return (await this.invoke('ws_list', { root: this.root, rel: path })) as ListEntry[];
  }

  async exists(path: string): Promise<boolean> {
    return (await this.invoke('ws_exists', { root: this.root, rel: path })) as boolean;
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
