import { browserLocalStorage, type KeyValueStore } from './browser-storage';
import { currentHost, type HostInvoke } from './host-bridge';
import { hostAnswer } from './host-backend';
import { persistError } from './persist-error';
import { booleanAt, textAt } from './record-shapes';

export interface WorkspaceSettings {
  rootPath: string;
  gitMarkdownExport?: boolean;
}

export const WORKSPACE_SETTINGS_FILE = 'workspace.json';
export const WORKSPACE_SETTINGS_KEY = 'clattern.workspace.v1';

function joinPath(dir: string, name: string): string {
  return /[\\/]$/.test(dir) ? dir + name : `${dir}/${name}`;
}

/** The settings when the value is a settings record; anything else counts as no settings. */
function settingsOrNull(value: unknown): WorkspaceSettings | null {
  if (typeof value !== 'object' || value === null) return null;
  const record = value as Record<string, unknown>;
  if (typeof record.rootPath !== 'string' || record.rootPath === '') return null;
  if (record.gitMarkdownExport !== undefined && typeof record.gitMarkdownExport !== 'boolean') return null;
  return value as WorkspaceSettings;
}

/** Never fails inside the host: a missing or unreadable settings file simply means none. */
export async function readWorkspaceSettings(
  host: HostInvoke | null = currentHost(),
  local: () => KeyValueStore = browserLocalStorage,
): Promise<WorkspaceSettings | null> {
  if (host) {
    try {
      const dir = hostAnswer('app_data_dir', WORKSPACE_SETTINGS_FILE, await host('app_data_dir', {}), textAt);
      await host('fs_mkdir', { path: dir });
      const file = joinPath(dir, WORKSPACE_SETTINGS_FILE);
      if (!hostAnswer('fs_exists', file, await host('fs_exists', { path: file }), booleanAt)) return null;
      return settingsOrNull(JSON.parse(hostAnswer('fs_read_text', file, await host('fs_read_text', { path: file }), textAt)));
    } catch {
      return null;
    }
  }
  const text = local().getItem(WORKSPACE_SETTINGS_KEY);
  return text === null ? null : settingsOrNull(JSON.parse(text));
}

export async function writeWorkspaceSettings(
  record: WorkspaceSettings,
  host: HostInvoke | null = currentHost(),
  local: () => KeyValueStore = browserLocalStorage,
): Promise<void> {
  const text = JSON.stringify(record);
  if (host) {
    let file = WORKSPACE_SETTINGS_FILE;
    try {
      const dir = hostAnswer('app_data_dir', WORKSPACE_SETTINGS_FILE, await host('app_data_dir', {}), textAt);
      file = joinPath(dir, WORKSPACE_SETTINGS_FILE);
      await host('fs_mkdir', { path: dir });
      await host('fs_write_text', { path: file, contents: text });
    } catch (failure) {
      throw persistError(file, failure, { human: 'Could not write workspace.json.' });
    }
    return;
  }
  local().setItem(WORKSPACE_SETTINGS_KEY, text);
}
