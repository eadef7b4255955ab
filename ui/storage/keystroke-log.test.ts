import { describe, expect, it } from 'vitest';
import { PageGrid, sheetText } from '../core';
import type { SheetRecord } from '../model';
import { contentHash } from './hashing';
import type { KeystrokeChange } from './keystroke-entries';
import { LibraryStore } from './library-store';
import { typedSheet } from './test-support/sample-book';
import { useTestWorkspace } from './test-support/workspace';

const SHEET = '5c000000-0000-4000-8000-00000000000c';
const LOG = 'Book/.clattern/keystrokes.jsonl';
const RECORD = `Book/.clattern/sheets/${SHEET}.json`;

/** A change that makes row `row` read `text` from column 0, the carriage after it. */
function typed(row: number, text: string): KeystrokeChange {
  const grid = new PageGrid(82, 70);
  [...text].forEach((char, col) => grid.imprint(row, col, { char, weight: 1, dx: 0, dy: 0, rot: 0, opacity: 1, color: 'black' }));
  return {
    rows: [{ row, cells: grid.cellsInRow(row) }],
    machine: { row, col: text.length, leftMargin: 0, rightMargin: 75, lineSpacing: 1, shiftLocked: false, marginReleased: false, hasPaper: true, paperFeed: 0, ribbonColor: 'black', ribbonWear: 0, machineSeed: 3 },
  };
}

function linesOf(record: SheetRecord): string[] {
  return sheetText(PageGrid.fromJSON(record.sheet))
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '');
}

describe('the keystroke log on a real workspace', () => {
  const ws = useTestWorkspace();

  /** A book whose sheet in the machine reads "Begun", opened; the store is left without a save, as a crash leaves it. */
  async function bookInProgress(errors: unknown[]): Promise<{ store: LibraryStore; bookId: string }> {
    const store = await LibraryStore.openWith(ws.backend, (error) => errors.push(error), { focusTarget: null });
    const book = await store.createBook('Book');
    await store.saveSheet('Book', typedSheet(SHEET, 'Begun', { completedAt: null, ejectedAt: null }));
    await store.loadBook(book.id);
    return { store, bookId: book.id };
  }

  async function reopen(bookId: string, errors: unknown[]): Promise<{ store: LibraryStore; sheet: SheetRecord }> {
    const store = await LibraryStore.openWith(ws.backend, (error) => errors.push(error), { focusTarget: null });
    await store.loadBook(bookId);
    return { store, sheet: (await store.loadSheet('Book', SHEET))! };
  }

  it('puts typing that only the log holds back onto its sheet at the next opening, once', async () => {
    const errors: unknown[] = [];
    const { store, bookId } = await bookInProgress(errors);
    const base = await contentHash(await ws.disk(RECORD));
    store.recordKeystrokes('Book', SHEET, typed(20, 'the last'));
    store.recordKeystrokes('Book', SHEET, typed(20, 'the last words'));
    await store.keystrokesWritten();
    const lines = (await ws.disk(LOG)).trimEnd().split('\n').map((line) => JSON.parse(line));
    expect(lines.map((line) => [line.sheet, line.base, line.seq])).toEqual([
      [SHEET, base, 1],
      [SHEET, base, 2],
    ]);
    store.close();

    const again = await reopen(bookId, errors);
    expect(linesOf(again.sheet)).toEqual(['Begun', 'the last words']);
    expect(again.sheet.machine).toMatchObject({ row: 20, col: 14 });
    expect(again.store.takeRecoveredTyping('Book')).toEqual([SHEET]);
    expect(again.store.takeRecoveredTyping('Book')).toEqual([]);
    expect(await ws.disk(LOG)).toBe('');
    // the record as it was before is kept as a revision
    expect(await ws.names(`Book/.clattern/revisions/${SHEET}`)).toHaveLength(1);
    again.store.close();
    const third = await reopen(bookId, errors);
    expect(third.store.takeRecoveredTyping('Book')).toEqual([]);
    expect(linesOf(third.sheet)).toEqual(['Begun', 'the last words']);
    expect(errors).toEqual([]);
  });

  it('is folded by a save: only what the save did not take stays, on top of the new record', async () => {
    const errors: unknown[] = [];
    const { store, bookId } = await bookInProgress(errors);
    const upTo = store.recordKeystrokes('Book', SHEET, typed(20, 'saved'))!;
    const stored = (await store.loadSheet('Book', SHEET))!;
    const grid = PageGrid.fromJSON(stored.sheet);
    for (const cell of typed(20, 'saved').rows[0]!.cells) grid.imprint(cell.row, cell.col, cell.strikes[0]!);
    // typed after the save took the sheet, before it was written
    store.recordKeystrokes('Book', SHEET, typed(21, 'after'));
    await store.saveSheetInProgress('Book', { ...stored, sheet: grid.toJSON() as unknown as SheetRecord['sheet'] }, upTo);
    await store.keystrokesWritten();
    const hash = await contentHash(await ws.disk(RECORD));
    const lines = (await ws.disk(LOG)).trimEnd().split('\n').map((line) => JSON.parse(line));
    expect(lines.map((line) => [line.base, line.seq])).toEqual([[hash, 2]]);
    store.close();

    const again = await reopen(bookId, errors);
    expect(linesOf(again.sheet)).toEqual(['Begun', 'saved', 'after']);
    expect(errors).toEqual([]);
  });

  it('ignores a torn last line', async () => {
    const errors: unknown[] = [];
    const { store, bookId } = await bookInProgress(errors);
    store.recordKeystrokes('Book', SHEET, typed(20, 'whole'));
    await store.keystrokesWritten();
    store.close();
    const line = (await ws.disk(LOG)).trimEnd().replace('whole', 'whole and torn').replace('"seq":1', '"seq":2');
    await ws.backend.append(LOG, line.slice(0, line.length - 30));

    const again = await reopen(bookId, errors);
    expect(linesOf(again.sheet)).toEqual(['Begun', 'whole']);
    expect(errors).toEqual([]);
  });

  it('sets aside a log that does not belong to the sheet record, names it and keeps the record', async () => {
    const errors: unknown[] = [];
    const { store, bookId } = await bookInProgress(errors);
    store.recordKeystrokes('Book', SHEET, typed(20, 'stray'));
    await store.keystrokesWritten();
    store.close();
    // the record was changed outside meanwhile
    const outside = typedSheet(SHEET, 'Rewritten elsewhere', { completedAt: null, ejectedAt: null });
    await ws.backend.write(RECORD, JSON.stringify(outside, null, 2));
    const log = await ws.disk(LOG);

    const again = await reopen(bookId, errors);
    expect(linesOf(again.sheet)).toEqual(['Rewritten elsewhere']);
    expect(again.store.takeRecoveredTyping('Book')).toEqual([]);
    expect(await ws.backend.exists(LOG)).toBe(false);
    const trash = await ws.names('Book/Корзина');
    expect(trash.map((name) => name.replace(/^\d+-/, ''))).toEqual(['Book_.clattern_keystrokes.jsonl']);
    expect(await ws.disk(`Book/Корзина/${trash[0]}`)).toBe(log);
    expect(errors).toHaveLength(1);
    // told with whatever else opening the book set aside, naming the file and where it went
    expect(errors[0]).toMatchObject({ kind: 'set-aside', steps: [{ path: LOG }] });
    expect((errors[0] as { steps: { done: string }[] }).steps[0]!.done).toContain('Корзина');
  });
});
