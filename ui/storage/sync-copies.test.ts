import { describe, expect, it } from 'vitest';
import { syncCopyOf } from './sync-copies';

describe('conflict copies of sync programs', () => {
  it.each([
    ['3f2a.sync-conflict-20261216-045501-ABCDEF7.json', '3f2a.json', 'syncthing', 'ABCDEF7'],
    ['ops.sync-conflict-20261216-045501-Q2W3E4R.jsonl', 'ops.jsonl', 'syncthing', 'Q2W3E4R'],
    ['.folioloom-lock.sync-conflict-20261216-045501-ABCDEF7.json', '.folioloom-lock.json', 'syncthing', 'ABCDEF7'],
    ['library.sync-conflict-20261216-045501-ABCDEF7.json', 'library.json', 'syncthing', 'ABCDEF7'],
    ['Рукопись целиком.sync-conflict-20261216-045501-ABCDEF7.md', 'Рукопись целиком.md', 'syncthing', 'ABCDEF7'],
    ['notes.sync-conflict-20261216-045501-ABCDEF7', 'notes', 'syncthing', 'ABCDEF7'],
    ["order (Anna's conflicted copy 2024-05-01).json", 'order.json', 'dropbox', 'Anna'],
    ["order (Anna's conflicted copy 2024-05-01 (1)).json", 'order.json', 'dropbox', 'Anna'],
    ['order (conflicted copy 2024-05-01 123045).json', 'order.json', 'nextcloud', null],
    ['order_conflict-20240501-123045.json', 'order.json', 'owncloud', null],
  ])('%s is a copy of %s', (name, original, program, from) => {
    expect(syncCopyOf(name)).toEqual({ original, program, from });
  });

  it.each([
    'order.json',
    'library.json',
    '3f2a.json.tmp',
    // a title the writer may give: no date and time where the program puts them
    'notes (conflicted copy).md',
    'notes.sync-conflict.md',
    'notes.sync-conflict-2024-05-01-ABCDEF7.md',
    // a device id is upper case letters and digits only
    'notes.sync-conflict-20240501-123045-abcdef7.md',
    // OneDrive's "name-COMPUTER.ext" cannot be told from a name like this one
    'chapter-LAPTOP.md',
    '.sync-conflict-20240501-123045-ABCDEF7',
  ])('%s is no copy', (name) => {
    expect(syncCopyOf(name)).toBeNull();
  });
});
