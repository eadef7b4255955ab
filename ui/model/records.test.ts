import { describe, expect, it } from 'vitest';
import {
  deskSheetIds,
  newBookRecord,
  newId,
  newLibraryIndex,
  newSheetCutEntry,
  newSheetRecord,
  newStickerCutEntry,
  type DeskItem,
} from './index';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('new records', () => {
  it('hands out distinct lower-case version-4 ids', () => {
    const ids = Array.from({ length: 200 }, newId);
    for (const id of ids) expect(id).toMatch(UUID_V4);
    expect(new Set(ids).size).toBe(ids.length);
  });

  it('writes a new book with its keys in file order and one creation time throughout', () => {
    const book = newBookRecord('Notes', '  Notes  ', 1_700_000_000_000);
    expect(Object.keys(book)).toEqual([
      'id', 'folderName', 'title', 'status', 'spark', 'promise', 'lastPlace',
      'createdAt', 'updatedAt', 'preview', 'sheetCount',
    ]);
    expect(book).toMatchObject({
      folderName: 'Notes',
      title: 'Notes',
      status: 'book',
      spark: { text: '', writtenAt: 1_700_000_000_000 },
      lastPlace: { sceneId: null, sheetId: null, row: 6, col: 10, mode: 'scene' },
      createdAt: 1_700_000_000_000,
      updatedAt: 1_700_000_000_000,
    });
    expect(JSON.stringify(newLibraryIndex())).toBe('{"format":5,"books":[],"lastBookId":null}');
  });

  it('makes blank sheets of the requested size with nothing filled in', () => {
    const sheet = newSheetRecord({ cols: 82, rows: 43 }, 5);
    expect(Object.keys(sheet)).toEqual([
      'id', 'createdAt', 'completedAt', 'sheet', 'machine', 'sceneId', 'variantOf', 'ejectedAt', 'stackId',
    ]);
    expect(sheet.sheet).toEqual({ cols: 82, rows: 43, cells: [] });
    expect(newSheetRecord().sheet).toEqual({ cols: 82, rows: 70, cells: [] });
  });
});

describe('cut entries', () => {
  it.each([
    ['an unfinished sheet is finished at the removal time', null, 900],
    ['a finished sheet keeps its completion time', 400, 400],
  ])('%s and leaves its stack', (_, completedAt, expected) => {
    const sheet = { ...newSheetRecord(undefined, 1), completedAt, stackId: 'stack' };
    const entry = newSheetCutEntry(sheet, 'Unsorted', 900);
    expect(entry).toMatchObject({ kind: 'sheet', origin: 'Unsorted', cutAt: 900 });
    expect(entry.payload.completedAt).toBe(expected);
    expect(entry.payload.stackId).toBeNull();
    expect(sheet.stackId).toBe('stack');
  });

  it('keeps a removed sticker as it was, unaffected by later edits of the desk', () => {
    const sticker = { id: 's', kind: 'sticker', text: 'idea', tags: ['a'] } as DeskItem;
    const entry = newStickerCutEntry(sticker, 'Desk', 1);
    sticker.tags.push('b');
    expect(entry.payload.tags).toEqual(['a']);
  });
});

describe('deskSheetIds', () => {
  const paper = (fields: Partial<DeskItem>): DeskItem => ({ kind: 'paper', sheetId: null, ...fields }) as DeskItem;
  it.each([
    ['a stack', paper({ sheetId: 'a', sheetIds: ['a', 'b'] }), ['a', 'b']],
    ['a paper of one sheet', paper({ sheetId: 'a' }), ['a']],
    ['a one-element sheetIds falls back to sheetId', paper({ sheetId: 'a', sheetIds: ['a'] }), ['a']],
    ['an empty paper', paper({}), []],
    ['a sticker', { kind: 'sticker', sheetId: 'x' } as DeskItem, []],
  ])('%s', (_, item, expected) => {
    const ids = deskSheetIds(item);
    expect(ids).toEqual(expected);
    if (item.sheetIds) expect(ids).not.toBe(item.sheetIds);
  });
});
