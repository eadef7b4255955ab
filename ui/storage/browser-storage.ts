// Local key-value storage of the browser, reached through one function so that the
// storage code never touches the global directly.

export type KeyValueStore = Pick<Storage, 'getItem' | 'setItem' | 'removeItem' | 'key' | 'length'>;

export function browserLocalStorage(): KeyValueStore {
  return globalThis.localStorage;
}

export function keysOf(store: KeyValueStore): string[] {
  const keys: string[] = [];
  for (let i = 0; i < store.length; i++) {
    const key = store.key(i);
    if (key !== null) keys.push(key);
  }
  return keys;
}
