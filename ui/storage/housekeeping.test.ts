import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { newSheetRecord } from '../model';
import { archiveBook } from './archive';
import { contentHash, shortHash } from './hashing';
import {
  appendOp,
  detectUnfinishedSave,
  listFilesRecursive,
  markPending,
  moveToTrash,
  readChecksums,
  saveRevision,
  trackedWrite,
} from './housekeeping';
import type { StorageBackend } from './backend';
import { useTestWorkspace } from './test-support/workspace';

const sha = (text: string) => createHash('sha256').update(text, 'utf8').digest('hex');

describe('hashes', () => {
  it.each(['', '{}', 'Рукопись — ё', '😀 emoji'])('contentHash of %j is the SHA-256 of its UTF-8 bytes', async (text) => {
    expect(await contentHash(text)).toBe(sha(text));
    expect(await shortHash(text)).toBe(sha(text).slice(0, 16));
  });

  it('the empty text has the well-known digest', async () => {
    expect(await contentHash('')).toBe('e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855');
  });
});

describe('housekeeping files', () => {
  const ws = useTestWorkspace();
  const order = 'Book/.clattern/order.json';

  it('trackedWrite records the checksum and logs the operation', async () => {
    await trackedWrite(ws.backend, 'Book', order, '{}', 'json');
    expect(await ws.disk(order)).toBe('{}');
    const checksums = JSON.parse(await ws.disk('Book/.clattern/checksums.json'));
    expect(checksums.files).toEqual({ [order]: sha('{}') });
    expect(checksums.updatedAt).toBeGreaterThan(0);
    expect(await ws.disk('Book/.clattern/checksums.json')).toMatch(/^\{\n  "updatedAt": \d+,\n  "files": \{\n    "/);
    const lines = (await ws.disk('Book/.clattern/history/ops.jsonl')).split('\n');
    expect(lines.at(-1)).toBe('');
    expect(JSON.parse(lines.at(-2)!)).toMatchObject({ kind: 'json', path: order, sha256: sha('{}') });
    expect(Object.keys(JSON.parse(lines.at(-2)!))).toEqual(['at', 'kind', 'path', 'sha256']);
  });

  it('keeps every entry when many writes of one book run at once', async () => {
    const paths = Array.from({ length: 12 }, (_, i) => `Book/.clattern/sheets/s${i}.json`);
    await Promise.all([
      ...paths.map((path, i) => trackedWrite(ws.backend, 'Book', path, `{"n":${i}}`, 'sheet')),
      appendOp(ws.backend, 'Book', { at: 1, kind: 'trash', path: 'Book/x.md' }),
    ]);
    const checksums = await readChecksums(ws.backend, 'Book');
    expect(Object.keys(checksums.files).sort()).toEqual([...paths].sort());
    const log = (await ws.disk('Book/.clattern/history/ops.jsonl')).trim().split('\n');
    expect(log).toHaveLength(13);
  });

  it.each([
    ['a failed write of the log', { failWrite: 'history/ops.jsonl' }, ['s1', 's3'], ['s1', 's2', 's3']],
    ['a failed write of the checksum index', { failWrite: 'checksums.json' }, ['s1', 's3'], ['s1', 's3']],
    ['the log removed outside', { remove: 'history/ops.jsonl' }, ['s2', 's3'], ['s1', 's2', 's3']],
    ['the checksum index removed outside', { remove: 'checksums.json' }, ['s1', 's2', 's3'], ['s2', 's3']],
  ])('after %s, the next tracked write goes on from what is on disk', async (_label, between, logged, checksummed) => {
    const failNext = new Set<string>();
    const backend: StorageBackend = Object.create(ws.backend, {
      write: { value: (path: string, text: string) => (failNext.delete(path) ? Promise.reject(new Error('disk full')) : ws.backend.write(path, text)) },
      append: { value: (path: string, text: string) => (failNext.delete(path) ? Promise.reject(new Error('disk full')) : ws.backend.append(path, text)) },
    });
    const sheet = (name: string) => `Book/.clattern/sheets/${name}.json`;
    await trackedWrite(backend, 'Book', sheet('s1'), '1', 'sheet');
    if ('remove' in between) await ws.backend.remove(`Book/.clattern/${between.remove}`);
    if ('failWrite' in between) {
      failNext.add(`Book/.clattern/${between.failWrite}`);
      await expect(trackedWrite(backend, 'Book', sheet('s2'), '2', 'sheet')).rejects.toThrow('disk full');
    } else {
      await trackedWrite(backend, 'Book', sheet('s2'), '2', 'sheet');
    }
    await trackedWrite(backend, 'Book', sheet('s3'), '3', 'sheet');
    const log = (await ws.disk('Book/.clattern/history/ops.jsonl')).trim().split('\n').map((line) => JSON.parse(line).path);
    expect(log).toEqual(logged.map(sheet));
    expect(Object.keys(JSON.parse(await ws.disk('Book/.clattern/checksums.json')).files)).toEqual(checksummed.map(sheet));
  });

  it.each([
    ['given the text it already has', 'again', ['json']],
    ['moved to the trash in between', 'trash', ['json', 'trash', 'json']],
    ['after a write of another text failed', 'failed', ['json', 'json']],
  ])('a record file %s', async (_label, between, logged) => {
    let failing = false;
    const backend: StorageBackend = Object.create(ws.backend, {
      write: { value: (path: string, text: string) => (failing && path === order ? Promise.reject(new Error('disk full')) : ws.backend.write(path, text)) },
    });
    await trackedWrite(backend, 'Book', order, '{"a":1}', 'json');
    if (between === 'trash') await moveToTrash(backend, 'Book', order);
    if (between === 'failed') {
      failing = true;
      await expect(trackedWrite(backend, 'Book', order, '{"a":2}', 'json')).rejects.toThrow('disk full');
      failing = false;
    }
    await trackedWrite(backend, 'Book', order, '{"a":1}', 'json');
    expect(await ws.disk(order)).toBe('{"a":1}');
    const log = (await ws.disk('Book/.clattern/history/ops.jsonl')).trim().split('\n').map((line) => JSON.parse(line).kind);
    expect(log).toEqual(logged);
  });

  it('keeps the checksum of the text that is on disk when one file is written twice at once', async () => {
    await Promise.all([trackedWrite(ws.backend, 'Book', order, '"first"', 'json'), trackedWrite(ws.backend, 'Book', order, '"second"', 'json')]);
    expect((await readChecksums(ws.backend, 'Book')).files[order]).toBe(await contentHash(await ws.disk(order)));
  });

  // A marker left behind is always an interrupted save; it stays only while a record disagrees with its checksum.
  it.each([
    ['a file changed after its checksum was recorded', 'changed', true],
    ['a file without checksum entry', 'untracked', false],
    ['a missing file', 'missing', false],
    ['a file that matches its checksum', 'matching', false],
  ])('detectUnfinishedSave with %s', async (_label, state, markerStays) => {
    await trackedWrite(ws.backend, 'Book', order, '{"a":1}', 'json');
    let named = order;
    if (state === 'changed') await ws.backend.write(order, '{"a":2}');
    if (state === 'untracked') {
      named = 'Book/.clattern/desk.json';
      await ws.backend.write(named, '{}');
    }
    if (state === 'missing') named = 'Book/.clattern/journal.json';
    await markPending(ws.backend, 'Book', [named]);
    expect(await detectUnfinishedSave(ws.backend, 'Book')).toBe(true);
    expect(await ws.backend.exists('Book/.clattern/pending.json')).toBe(markerStays);
    expect(await detectUnfinishedSave(ws.backend, 'Book')).toBe(markerStays);
  });

  it('detectUnfinishedSave without a marker is false', async () => {
    expect(await detectUnfinishedSave(ws.backend, 'Book')).toBe(false);
  });

  it('moveToTrash keeps the whole former path in the name and logs the move', async () => {
    const path = 'Book/Рукопись/00 Не разобранное/01 1a2b3c4d.md';
    await ws.backend.write(path, 'sheet text');
    await moveToTrash(ws.backend, 'Book', path);
    await ws.backend.write(path, 'second text');
    await moveToTrash(ws.backend, 'Book', path);
    expect(await ws.backend.exists(path)).toBe(false);
    const trash = await ws.names('Book/Корзина');
    expect(trash).toHaveLength(2);
    for (const name of trash) expect(name).toMatch(/^\d{13}-Book_Рукопись_00 Не разобранное_01 1a2b3c4d\.md$/);
    const texts = await Promise.all(trash.map((name) => ws.disk(`Book/Корзина/${name}`)));
    expect(texts.sort()).toEqual(['second text', 'sheet text']);
    const log = (await ws.disk('Book/.clattern/history/ops.jsonl')).trim().split('\n').map((line) => JSON.parse(line));
    expect(log.map((op) => [op.kind, op.path])).toEqual([
      ['trash', path],
      ['trash', path],
    ]);
  });

  it('moveToTrash of a missing path does nothing and logs nothing', async () => {
    await moveToTrash(ws.backend, 'Book', 'Book/nothing.md');
    expect(await ws.backend.exists('Book')).toBe(false);
  });

  it('saveRevision stores the old record and logs it', async () => {
    const old = { ...newSheetRecord(), variantOf: null };
    await saveRevision(ws.backend, 'Book', old);
    const [file] = await ws.names(`Book/.clattern/revisions/${old.id}`);
    const revision = JSON.parse(await ws.disk(`Book/.clattern/revisions/${old.id}/${file}`));
    expect(Object.keys(revision)).toEqual(['id', 'sheetId', 'variantOf', 'savedAt', 'sheet']);
    expect(revision).toMatchObject({ sheetId: old.id, variantOf: old.id, sheet: old });
    expect(file).toBe(`${revision.id}.json`);
  });

  it('listFilesRecursive walks folders in listing order and is empty for a missing folder', async () => {
    for (const path of ['B/b.md', 'B/A/x.json', 'B/a.md', 'B/.clattern/p.json']) await ws.backend.write(path, '');
    expect(await listFilesRecursive(ws.backend, 'B')).toEqual(['B/.clattern/p.json', 'B/A/x.json', 'B/a.md', 'B/b.md']);
    expect(await listFilesRecursive(ws.backend, 'nothing')).toEqual([]);
  });

  it('archiveBook copies the book folder with a manifest into _Архив', async () => {
    await trackedWrite(ws.backend, 'Book', 'Book/.clattern/project.json', '{"id":"b"}', 'json');
    await ws.backend.write('Book/Корзина/1-x.md', 'trashed');
    const destination = await archiveBook(ws.backend, 'Book');
    expect(destination).toMatch(/^_Архив\/Book--\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d$/);
    expect(await ws.disk(`${destination}/Book/Корзина/1-x.md`)).toBe('trashed');
    const manifest = JSON.parse(await ws.disk(`${destination}/manifest.json`));
    expect(Object.keys(manifest)).toEqual(['createdAt', 'source', 'files']);
    expect(manifest.source).toBe('Book');
    expect(manifest.files.map((f: { path: string }) => f.path)).toEqual([
      'Book/.clattern/checksums.json',
      'Book/.clattern/history/ops.jsonl',
      'Book/.clattern/project.json',
      'Book/Корзина/1-x.md',
    ]);
    expect(manifest.files[2].sha256).toBe(sha('{"id":"b"}'));
    const lastOp = JSON.parse((await ws.disk('Book/.clattern/history/ops.jsonl')).trim().split('\n').at(-1)!);
    expect(lastOp).toMatchObject({ kind: 'backup', path: destination });
  });
});
