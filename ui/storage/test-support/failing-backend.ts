// A backend that dies like a crashed program: after a given number of successful writes,
// every later write fails, as do removals and renames. Reads and listings keep working so the test can look around.
import type { AppendOptions, ReadOptions, StorageBackend } from '../backend';

export class CrashAfterWrites implements StorageBackend {
  readonly written: string[] = [];
  private counting = false;

  constructor(
    private readonly inner: StorageBackend,
    private readonly allowedWrites: number,
  ) {}

  /** Writes before this pass freely: the crash is meant for the save, not for opening the book. */
  start(): void {
    this.counting = true;
  }

  private check(path: string): void {
    if (!this.counting) return;
    if (this.written.length >= this.allowedWrites) throw new Error(`simulated crash before writing ${path}`);
    this.written.push(path);
  }

  read(path: string, options?: ReadOptions) {
    return this.inner.read(path, options);
  }
  async write(path: string, text: string) {
    this.check(path);
    return this.inner.write(path, text);
  }
  async append(path: string, text: string, options?: AppendOptions) {
    this.check(path);
    return this.inner.append(path, text, options);
  }
  async createExclusive(path: string, text: string) {
    this.check(path);
    return this.inner.createExclusive(path, text);
  }
  list(path: string) {
    return this.inner.list(path);
  }
  exists(path: string) {
    return this.inner.exists(path);
  }
  mkdir(path: string) {
    return this.inner.mkdir(path);
  }
  async remove(path: string) {
    this.check(path);
    return this.inner.remove(path);
  }
  async rename(from: string, to: string) {
    this.check(to);
    return this.inner.rename(from, to);
  }
}
