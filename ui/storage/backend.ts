// The operations through which every workspace file is reached. Paths are
// workspace-relative with "/" between names; the empty path is the root.

export interface ListEntry {
  name: string;
  is_dir: boolean;
}

export interface ReadOptions {
  /** The most bytes the file may hold; a larger one fails (code "too-large") before it is read in. */
  maxBytes?: number;
  /** Bytes that are not UTF-8 become U+FFFD instead of failing the read: for text from outside. */
  lossy?: boolean;
}

export interface AppendOptions {
  /** A last line cut off by an earlier append is ended first, so the text starts a line of its own. */
  startLine?: boolean;
}

export interface StorageBackend {
  read(path: string, options?: ReadOptions): Promise<string>;
  write(path: string, text: string): Promise<void>;
  /** Adds the text at the end of the file, creating it (and its folders) when missing. */
  append(path: string, text: string, options?: AppendOptions): Promise<void>;
  /**
   * Creates the file with the text only when nothing is at the path, as one step that a
   * second program cannot come between; false when something was there.
   */
  createExclusive(path: string, text: string): Promise<boolean>;
  list(path: string): Promise<ListEntry[]>;
  exists(path: string): Promise<boolean>;
  mkdir(path: string): Promise<void>;
  remove(path: string): Promise<void>;
  rename(from: string, to: string): Promise<void>;
}
