import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import type { HostInvoke } from './host-bridge';
import { chooseWorkspaceFolder, openStorageBackend, openTextFile } from './workspace-access';
import { readWorkspaceSettings, writeWorkspaceSettings } from './workspace-settings';
import { HostCommandBackend } from './host-backend';
import { useTestWorkspace } from './test-support/workspace';

// The host's file access service is reached here through the host's own file code in the
// command runner (its read of any file, its atomic write); only the open dialog, a person's
// answer, is played by the test.
function hostWith(invoke: HostInvoke, appDataDir: string, dialogAnswer: unknown = null) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const host: HostInvoke = async (command, args = {}) => {
    calls.push({ command, args });
    const file = String(args.path ?? '');
    switch (command) {
      case 'app_data_dir':
        return appDataDir;
      case 'fs_mkdir':
        return invoke('ws_mkdir', { root: file, rel: '' });
      case 'fs_exists':
        return invoke('ws_exists', { root: path.dirname(file), rel: path.basename(file) });
      case 'fs_read_text':
        return invoke('ws_read_external', { src: file });
      case 'fs_write_text':
        return invoke('ws_write', { root: path.dirname(file), rel: path.basename(file), contents: args.contents });
      case 'dialog_open':
        return dialogAnswer;
      default:
        return invoke(command, args);
    }
  };
  return { host, calls };
}

describe('host services around the workspace', () => {
  const ws = useTestWorkspace();

  it('writes workspace.json as compact JSON in the application data directory and reads it back', async () => {
    const { host } = hostWith(ws.runner.invoke, path.join(ws.root, 'app data'));
    expect(await readWorkspaceSettings(host)).toBeNull();
    await writeWorkspaceSettings({ rootPath: '/home/me/Books', gitMarkdownExport: false }, host);
    expect(await readFile(path.join(ws.root, 'app data', 'workspace.json'), 'utf8')).toBe('{"rootPath":"/home/me/Books","gitMarkdownExport":false}');
    expect(await readWorkspaceSettings(host)).toEqual({ rootPath: '/home/me/Books', gitMarkdownExport: false });
  });

  it.each([
    ['not JSON', '{"rootPath":'],
    ['not UTF-8', Buffer.from([0xcf, 0xf0, 0xe8])],
  ])('reads a workspace.json that is %s as no settings', async (_label, contents) => {
    await mkdir(path.join(ws.root, 'app'), { recursive: true });
    await writeFile(path.join(ws.root, 'app', 'workspace.json'), contents);
    expect(await readWorkspaceSettings(hostWith(ws.runner.invoke, path.join(ws.root, 'app')).host)).toBeNull();
  });

  it('reports a workspace.json that cannot be written with its full path', async () => {
    await writeFile(path.join(ws.root, 'blocker'), 'a file where the folder should be');
    const dir = path.join(ws.root, 'blocker', 'app');
    const failure = await writeWorkspaceSettings({ rootPath: 'x' }, hostWith(ws.runner.invoke, dir).host).catch((error: unknown) => error);
    expect(failure).toMatchObject({ name: 'PersistError', message: 'Could not write workspace.json.', path: `${dir}/workspace.json`, needsFolder: false });
    expect(String((failure as { cause: Error }).cause.message)).not.toBe('');
  });

  it.each([
    ['a path', '/home/me/Books', '/home/me/Books'],
    ['a list', ['/home/me/Books', '/other'], '/home/me/Books'],
    ['an empty list', [], null],
    ['a cancel', null, null],
  ])('chooses the workspace folder from %s', async (_label, answer, expected) => {
    const { host, calls } = hostWith(ws.runner.invoke, ws.root, answer);
    expect(await chooseWorkspaceFolder(host)).toBe(expected);
    expect(calls[0]).toEqual({ command: 'dialog_open', args: { directory: true, title: 'Where should your books live?' } });
  });

  it('opens a text file through the host, naming it after the last separator', async () => {
    const file = path.join(ws.root, 'notes.md');
    await writeFile(file, 'Глава первая');
    for (const answer of [file, file.replace(/\//g, '\\')]) {
      const { host, calls } = hostWith(ws.runner.invoke, ws.root, answer);
      const picked = await openTextFile(async (command, args) => (command === 'ws_read_external' ? ws.runner.invoke(command, { src: file }) : host(command, args)));
      expect(picked).toEqual({ name: 'notes.md', contents: 'Глава первая' });
      expect(calls[0]!.args).toEqual({ title: 'Open a text file', filters: [{ name: 'Text', extensions: ['txt', 'md'] }] });
    }
    expect(await openTextFile(hostWith(ws.runner.invoke, ws.root, null).host)).toBeNull();
  });

  it('takes no settings path or picked text from a host answer of the wrong shape', async () => {
    const odd: HostInvoke = async (command) => (command === 'dialog_open' ? '/home/me/notes.md' : { path: '/x' });
    expect(await readWorkspaceSettings(odd)).toBeNull();
    await expect(writeWorkspaceSettings({ rootPath: 'x' }, odd)).rejects.toMatchObject({ name: 'PersistError', path: 'workspace.json' });
    await expect(openTextFile(odd)).rejects.toMatchObject({ name: 'PersistError', path: '/home/me/notes.md', message: 'the host answered ws_read_external with something unexpected' });
  });

  it.each([
    ['the file named as a list around its text', { fs_exists: true, fs_read_text: ['{"rootPath":"/home/me/Books"}'] }],
    ['existence told as text', { fs_exists: 'yes', fs_read_text: '{"rootPath":"/home/me/Books"}' }],
  ])('reads no settings from a host that answers %s', async (_label, answers) => {
    const odd: HostInvoke = async (command) => (command === 'app_data_dir' ? '/home/me/.local/share/app' : command in answers ? answers[command as keyof typeof answers] : null);
    expect(await readWorkspaceSettings(odd)).toBeNull();
  });

  it('opens the host backend for a root inside the host', async () => {
    const backend = await openStorageBackend(ws.root, ws.runner.invoke);
    expect(backend).toBeInstanceOf(HostCommandBackend);
    await backend.write('x/y.txt', 'z');
    expect(await ws.disk('x/y.txt')).toBe('z');
  });
});
