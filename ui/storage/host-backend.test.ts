import { describe, expect, it } from 'vitest';
import { HostCommandBackend } from './host-backend';
import { useTestWorkspace } from './test-support/workspace';

describe('HostCommandBackend over the host commands', () => {
  const ws = useTestWorkspace();

  it.each([
    ['Book/.clattern/sheets/x.json', ['ws_mkdir:Book/.clattern/sheets', 'ws_write:Book/.clattern/sheets/x.json']],
    ['library.json', ['ws_write:library.json']],
    ['Book\\notes\\a.md', ['ws_mkdir:Book/notes', 'ws_write:Book\\notes\\a.md']],
  ])('write of %s sends %j', async (rel, expected) => {
    await ws.backend.write(rel, 'text');
    expect(ws.runner.calls.map((call) => `${call.command}:${String(call.args.rel)}`)).toEqual(expected);
  });

  it('writes, reads, lists in byte order, renames and removes real files', async () => {
    for (const name of ['alpha.md', 'Zeta.md', 'Рукопись/x.md']) await ws.backend.write(`B/${name}`, name);
    expect(await ws.backend.read('B/Рукопись/x.md')).toBe('Рукопись/x.md');
    expect(await ws.backend.list('B')).toEqual([
      { name: 'Zeta.md', is_dir: false },
      { name: 'alpha.md', is_dir: false },
      { name: 'Рукопись', is_dir: true },
    ]);
    await ws.backend.rename('B', 'C');
    expect(await ws.backend.exists('B')).toBe(false);
    expect(await ws.disk('C/alpha.md')).toBe('alpha.md');
    await ws.backend.remove('C');
    expect(await ws.backend.exists('C')).toBe(false);
  });

  it.each([
    ['read', () => ws.backend.read('../outside'), 'path escapes workspace'],
    ['write', () => ws.backend.write('/abs', 'x'), 'invalid path component'],
    ['list', () => ws.backend.list('missing'), 'not a directory'],
  ])('passes the host text of a failed %s on unchanged', async (_name, operation, text) => {
    await expect(operation()).rejects.toThrow(text);
  });

  it.each([
    ['ws_read', (backend: HostCommandBackend) => backend.read('a'), 42],
    ['ws_list', (backend: HostCommandBackend) => backend.list('a'), [null]],
    ['ws_exists', (backend: HostCommandBackend) => backend.exists('a'), 'yes'],
  ])('fails clearly when the host answers %s with the wrong shape', async (command, operation, value) => {
    const backend = new HostCommandBackend('/root', async () => value);
    await expect(operation(backend)).rejects.toMatchObject({ name: 'PersistError', path: 'a', message: `the host answered ${command} with something unexpected` });
  });
});
