// Sheets typed at one-and-a-half spacing, or with half turns of the platen, keep lines
// between the whole rows. Such a sheet is a sound sheet: it opens with its book, and a
// book whose sheets an earlier build set aside for it gets them back, once.
import { describe, expect, it } from 'vitest';
import { TypewriterEngine, type PageGridJSON } from '../core';
import type { SheetRecord } from '../model';
import { LibraryStore } from './library-store';
import { textOfSheet } from './mirror-format';
import { typedSheet } from './test-support/sample-book';
import { useTestWorkspace } from './test-support/workspace';

const SHEET = '5a000000-0000-4000-8000-00000000000a';
const OTHER = '5b000000-0000-4000-8000-00000000000b';
const CHAPTER = 'c0000000-0000-4000-8000-00000000000c';
const DATA = 'Book/.clattern';
const TRASH_NAME = (at: number, id: string) => `${at}-Book_.clattern_sheets_${id}.json`;

/** Lines typed on the machine at the given spacing, with a half turn of the platen before the last. */
function typedAtSpacing(lines: string[], spacing: 1 | 1.5 | 2): PageGridJSON {
  const engine = new TypewriterEngine();
  engine.lineSpacing = spacing;
  lines.forEach((line, i) => {
    if (i === lines.length - 1) engine.platen(1, true);
    for (const char of line) {
      if (char === ' ') engine.space();
      else engine.strike(char, 1000 * i);
    }
    engine.carriageReturn();
  });
  return engine.sheet.toJSON();
}

function sheetRecord(id: string, sheet: PageGridJSON, extra: Partial<SheetRecord> = {}): SheetRecord {
  return { ...typedSheet(id, ''), sheet: sheet as unknown as SheetRecord['sheet'], sceneId: CHAPTER, ...extra };
}

/** The typed lines of a sheet, without the margin and the empty lines between them. */
function linesOf(sheet: SheetRecord): string[] {
  return textOfSheet(sheet)
    .split('\n')
    .map((line) => line.trim())
    .filter(Boolean);
}

const LINES = ['The well was dry.', 'Mara lowered the bucket anyway.', 'It came up full of stars.'];

describe('sheets with lines between the whole rows', () => {
  const ws = useTestWorkspace();
  const problems: unknown[] = [];
  const open = () => LibraryStore.openWith(ws.backend, (problem) => problems.push(problem), { focusTarget: null });

  async function bookWith(sheets: SheetRecord[], order: string[]): Promise<{ store: LibraryStore; id: string }> {
    const store = await open();
    const book = await store.createBook('Book');
    await store.saveStructure('Book', [{ id: CHAPTER, kind: 'scene', title: 'Well', intent: '', change: '', parentId: null, order: 0 }], false);
    for (const sheet of sheets) await store.saveSheet('Book', sheet);
    await store.saveOrder('Book', { byScene: { [CHAPTER]: order }, unsorted: [] }, false);
    return { store, id: book.id };
  }

  it.each([1.5, 1] as const)('opens a sheet typed at spacing %s with every line, and leaves it where it is', async (spacing) => {
    const grid = typedAtSpacing(LINES, spacing);
    expect(grid.cells.some((cell) => !Number.isInteger(cell.row))).toBe(true);
    const { id } = await bookWith([sheetRecord(SHEET, grid)], [SHEET]);
    problems.length = 0;
    const again = await open();
    const book = await again.loadBook(id);
    expect(book?.order.byScene[CHAPTER]).toEqual([SHEET]);
    const [sheet] = await again.loadAllSheets('Book', book!.order);
    expect(linesOf(sheet!)).toEqual(LINES);
    expect(problems).toEqual([]);
    expect(await ws.names('Book/Корзина')).toEqual([]);
  });

  describe('set aside by an earlier build', () => {
    const grid = typedAtSpacing(LINES, 1.5);
    const setAsideText = () => JSON.stringify(sheetRecord(SHEET, grid), null, 2);

    async function hitBook(current: SheetRecord | null): Promise<string> {
      const sheets = [sheetRecord(OTHER, typedAtSpacing(['Another page.'], 1))];
      const { id } = await bookWith(current ? [current, ...sheets] : sheets, [SHEET, OTHER]);
      await ws.backend.mkdir('Book/Корзина');
      await ws.backend.write(`Book/Корзина/${TRASH_NAME(1_700_000_000_000, SHEET)}`, setAsideText());
      problems.length = 0;
      return id;
    }

    it('comes back to its place when the order still names it, and the writer is told once', async () => {
      const id = await hitBook(null);
      const store = await open();
      const book = await store.loadBook(id);
      expect(book?.order.byScene[CHAPTER]).toEqual([SHEET, OTHER]);
      expect(linesOf((await store.loadSheet('Book', SHEET))!)).toEqual(LINES);
      expect(problems).toHaveLength(1);
      expect(problems[0]).toMatchObject({ kind: 'sheets-returned', folder: 'Book' });
      expect((problems[0] as Error).message).toMatch(/^1 sheet of “Book” .* is back in the book\.$/);
      problems.length = 0;
      await (await open()).loadBook(id);
      expect(problems).toEqual([]);
    });

    it('comes back over the older version it was replaced with, which is kept as an earlier version', async () => {
      const older = sheetRecord(SHEET, typedAtSpacing(['The well was dry.'], 1));
      const id = await hitBook(older);
      // as the earlier build left it: the older version, restored from its revision, in the sheet's place
      await (await open()).saveSheet('Book', sheetRecord(SHEET, grid));
      await ws.backend.write(`${DATA}/sheets/${SHEET}.json`, JSON.stringify(older, null, 2));
      problems.length = 0;
      const store = await open();
      await store.loadBook(id);
      expect(linesOf((await store.loadSheet('Book', SHEET))!)).toEqual(LINES);
      const revisions = await ws.names(`${DATA}/revisions/${SHEET}`);
      // the older version, kept when the set-aside one was saved in this test, and again when it came back
      const kept = await Promise.all(revisions.map(async (name) => textOfSheet(JSON.parse(await ws.disk(`${DATA}/revisions/${SHEET}/${name}`)).sheet)));
      expect(kept.filter((text) => text.trim() === 'The well was dry.').length).toBeGreaterThanOrEqual(1);
      expect(problems).toHaveLength(1);
    });

    it('comes back as a sheet of its own beside the one typed on since', async () => {
      const since = sheetRecord(SHEET, typedAtSpacing(['Written after the loss.'], 1));
      const id = await hitBook(null);
      // the writer has typed on the sheet since: it holds text the set-aside one does not
      await ws.backend.write(`${DATA}/sheets/${SHEET}.json`, JSON.stringify(since, null, 2));
      const store = await open();
      const book = await store.loadBook(id);
      const list = book!.order.byScene[CHAPTER]!;
      expect(list).toHaveLength(3);
      expect(list[0]).toBe(SHEET);
      expect(list[2]).toBe(OTHER);
      const texts = (await store.loadAllSheets('Book', book!.order)).map(linesOf);
      expect(texts).toEqual([['Written after the loss.'], LINES, ['Another page.']]);
      expect(JSON.parse(await ws.disk(`${DATA}/order.json`)).byScene[CHAPTER]).toEqual(list);
      problems.length = 0;
      const reopened = await (await open()).loadBook(id);
      expect(reopened!.order.byScene[CHAPTER]).toEqual(list);
      expect(problems).toEqual([]);
    });

    it('stays in the trash when nothing in the book names it', async () => {
      const { id } = await bookWith([sheetRecord(OTHER, typedAtSpacing(['Another page.'], 1))], [OTHER]);
      await ws.backend.mkdir('Book/Корзина');
      await ws.backend.write(`Book/Корзина/${TRASH_NAME(1_700_000_000_000, SHEET)}`, setAsideText());
      problems.length = 0;
      const store = await open();
      await store.loadBook(id);
      expect(await store.loadSheet('Book', SHEET)).toBeNull();
      expect(problems).toEqual([]);
    });
  });
});
