// The fixture book typed as writers type, read back by the export's own rules with the
// build's word lists: it must hold every case a typist makes, and give back exactly the
// paragraphs the writer typed. (The files the readers judge are made in the page and in
// the window: export-readers.test.ts and tests/host/export-host.test.ts.)
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { PageGrid, sheetText } from '../../ui/core';
import { createExportEnvironment, exportBook } from '../../ui/export';
import type { OpenBook } from '../../ui/model';
import { webRoot } from '../support/browser';
import {
  fixtureBook,
  fixtureDeskItems,
  fixtureOrder,
  fixtureSheets,
  fixtureStructure,
  FIXTURE_CHAPTERS,
  FIXTURE_PARAGRAPHS,
  FIXTURE_TITLE,
  FIXTURE_AUTHOR,
} from './fixtures/export-book';

const sheets = fixtureSheets();
const records = [...sheets.values()].flat();
const book: OpenBook = {
  entry: { id: fixtureBook().id, folderName: fixtureBook().folderName, lastOpened: 0 },
  book: fixtureBook(),
  structure: fixtureStructure(),
  order: fixtureOrder(sheets),
  desk: { items: fixtureDeskItems(), links: [] },
  journal: { entries: [] },
};
const source = { loadSheet: async (_folder: string, id: string) => records.find((record) => record.id === id) ?? null };

/** Each sheet's typed lines, with the row they stand on. */
const typedLines = (chapterId: string) =>
  sheets.get(chapterId)!.map((record) =>
    sheetText(PageGrid.fromJSON(record.sheet))
      .split('\n')
      .map((text, row) => ({ text, row }))
      .filter((line) => line.text.trim() !== ''),
  );

/** The book's plain-text export, with the word lists the build wrote. */
async function plainText(): Promise<string> {
  let text = '';
  const capturing = createExportEnvironment({
    loadWriter: async () => ({}),
    loadWordList: (language) => readFile(path.join(webRoot, 'assets', 'words', `${language}.txt`), 'utf8'),
    target: async (bytes) => {
      text = new TextDecoder().decode(bytes);
      return { ok: true };
    },
  });
  expect(await exportBook(capturing, book, source, 'txt')).toEqual({});
  return text;
}

/** The body paragraphs of a plain-text export: after the title, author and contents, without the headings. */
function bodyParagraphs(text: string): string[] {
  const headings = new Set(fixtureStructure().map((node) => node.title));
  const blocks = text.trimEnd().split('\n\n');
  expect(blocks.slice(0, 2)).toEqual([FIXTURE_TITLE, FIXTURE_AUTHOR]);
  return blocks.slice(3).filter((block) => !headings.has(block));
}

describe('the fixture book typed as writers type', () => {
  it('holds every case a typist makes', () => {
    const all = FIXTURE_CHAPTERS.flatMap((chapter) => typedLines(chapter.id).flat());
    const endings = all.map((line) => line.text.trimEnd());
    // hyphens that broke a word, compounds broken at their own hyphen, dashes at line ends
    expect(endings.filter((line) => /(?:пере|sur|self)-$/.test(line))).toHaveLength(3);
    expect(endings.some((line) => line.endsWith(' —'))).toBe(true);
    expect(endings.some((line) => line.endsWith(' --'))).toBe(true);
    // a wrap before a word too long for the rest of a line, well short of the bell
    expect(endings.some((line) => line.length < 64 && line.endsWith('silent,'))).toBe(true);
    const morning = typedLines(FIXTURE_CHAPTERS[0]!.id);
    // a full last line, then the blank line on the next sheet's first row
    expect([morning[0]!.at(-1)!.row, morning[0]!.at(-1)!.text.length >= 64, morning[1]![0]!.row]).toEqual([29, true, 3]);
    // a full last line, the blank line on the sheet's last row
    expect([morning[1]!.at(-1)!.row, morning[1]!.at(-1)!.text.length >= 64, morning[2]![0]!.row]).toEqual([28, true, 2]);
    // double-spaced, a paragraph running from one sheet onto the next
    const crossing = typedLines(FIXTURE_CHAPTERS[3]!.id);
    expect(crossing[0]!.slice(0, 3).map((line) => line.row)).toEqual([6, 8, 10]);
    expect([crossing[0]!.at(-1)!.text.length >= 64, crossing[1]![0]!.text.startsWith(' '.repeat(10) + 'laughing')]).toEqual([true, true]);
  });

  it('gives back exactly the paragraphs the writer typed', async () => {
    expect(bodyParagraphs(await plainText())).toEqual(FIXTURE_PARAGRAPHS);
  });
});
