// The operations through which every workspace file is reached. Paths are
// workspace-relative with "/" between names; the empty path is the root.

export interface ListEntry {
  name: string;
  is_dir: boolean;
}

export interface StorageBackend {
  read(path: string): Promise<string>;
  write(path: string, text: string): Promise<void>;
  /** Adds the text at the end of the file, creating it (and its folders) when missing. */
  append(path: string, text: string): Promise<void>;
  list(path: string): Promise<ListEntry[]>;
  exists(path: string): Promise<boolean>;
  mkdir(path: string): Promise<void>;
  remove(path: string): Promise<void>;
  rename(from: string, to: string): Promise<void>;
}
