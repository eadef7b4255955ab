import type { StorageBackend } from './backend';
import { browserLocalStorage, keysOf, type KeyValueStore } from './browser-storage';

// Early browser builds kept every workspace file in local storage under
// "ws:" + root name + ":" + path. They are copied into the folder once and left in place.
export const LEGACY_PREFIX = 'ws:';
export const LEGACY_MIGRATED_KEY = 'clattern.workspace.legacyMigrated.v1';

export function hasLegacyRecords(local: KeyValueStore = browserLocalStorage()): boolean {
  return keysOf(local).some((key) => key.startsWith(LEGACY_PREFIX));
}

function legacyPath(key: string): string | null {
  if (!key.startsWith(LEGACY_PREFIX)) return null;
  const cut = key.indexOf(':', LEGACY_PREFIX.length);
  return cut < 0 ? null : key.slice(cut + 1);
}

export async function migrateLegacyRecords(backend: StorageBackend, local: KeyValueStore = browserLocalStorage()): Promise<number> {
  if (local.getItem(LEGACY_MIGRATED_KEY) === '1') return 0;
  const records: { path: string; text: string }[] = [];
  for (const key of keysOf(local)) {
    const path = legacyPath(key);
    const text = path === null ? null : local.getItem(key);
    if (path !== null && text !== null) records.push({ path, text });
  }
  // one after the other: a failure stops before the flag, so the next opening tries again
  for (const record of records) await backend.write(record.path, record.text);
  local.setItem(LEGACY_MIGRATED_KEY, '1');
  return records.length;
}
