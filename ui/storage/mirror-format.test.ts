import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import {
  chapterFileContent,
  chapterFileName,
  conflictFileContent,
  gitExportReadme,
  journalDayContent,
  mirrorSafeName,
  noteFileContent,
  partFolderName,
  readmeContent,
  sheetFileContent,
  titlePageContent,
  wholeManuscriptContent,
  yamlScalar,
} from './mirror-format';
import * as sample from './test-support/sample-book';

const goldenDir = path.join(path.dirname(fileURLToPath(import.meta.url)), 'test-support', 'golden');
const golden = (name: string) => readFile(path.join(goldenDir, name), 'utf8');

describe('mirror file formats', () => {
  const sheets = new Map(sample.sampleSheets().map((sheet) => [sheet.id, sheet]));
  const structure = sample.sampleStructure();
  const orderWithLoose = { ...sample.sampleOrder(), byScene: { ...sample.sampleOrder().byScene, [sample.LOOSE_CHAPTER]: [sample.SHEET_3] } };

  it.each([
    ['sheet.md', () => sheetFileContent(sample.sampleSheets()[2]!)],
    ['title.md', () => titlePageContent(sample.sampleBook())],
    ['title-promise.md', () => titlePageContent({ ...sample.sampleBook(), promise: 'To finish by spring.', workingTitle: 'Road' })],
    ['readme.md', () => readmeContent(sample.sampleBook())],
    ['chapter.md', () => chapterFileContent(structure[1]!, [sample.SHEET_1, sample.SHEET_2], sheets)],
    ['chapter-empty.md', () => chapterFileContent(structure[2]!, [], sheets)],
    ['manuscript.md', () => wholeManuscriptContent(sample.sampleBook(), structure, orderWithLoose, sheets)],
    ['journal-day.md', () => journalDayContent(sample.sampleJournal().entries.slice(0, 2))],
    ['note.md', () => noteFileContent(sample.sampleDesk().items[0]!)],
    ['conflict.md', () => conflictFileContent('app text', 'file text')],
    ['git-readme.md', () => gitExportReadme('Book')],
  ])('%s matches its golden file byte for byte', async (name, build) => {
    expect(build()).toBe(await golden(name));
  });

  it('the README prefers the title and the title page the working title', () => {
    const book = { ...sample.sampleBook(), title: 'Title', workingTitle: 'Working' };
    expect(readmeContent(book).split('\n')[0]).toBe('# Title');
    expect(titlePageContent(book).split('\n')[5]).toBe('# Working');
    const bare = { ...sample.sampleBook(), title: '' };
    expect(readmeContent(bare).split('\n')[0]).toBe('# Manuscript');
    expect(titlePageContent(bare).split('\n')[5]).toBe('# Untitled');
  });

  it.each([
    ['Dawn', 'Dawn'],
    ['Act 1: Dawn', '"Act 1: Dawn"'],
    ['', '""'],
    [' padded', '" padded"'],
    ['No #1', '"No #1"'],
    ['say "hi"', '"say \\"hi\\""'],
    ['two\nlines', '"two\\nlines"'],
  ])('yamlScalar(%j) is %s', (text, expected) => {
    expect(yamlScalar(text)).toBe(expected);
  });

  it.each([
    ['a<b>c:d"e/f\\g|h?i*j', 'a_b_c_d_e_f_g_h_i_j'],
    ['   ', 'untitled'],
    ['x'.repeat(59) + ' y', 'x'.repeat(59)],
  ])('mirrorSafeName(%j) is %j', (text, expected) => {
    expect(mirrorSafeName(text)).toBe(expected);
  });

  it('names part folders and chapter files', () => {
    expect(partFolderName({ ...structure[0]!, order: 3 })).toBe('03 One');
    expect(partFolderName({ ...structure[0]!, order: 100 })).toBe('100 One');
    expect(chapterFileName(structure[1]!)).toBe('Act 1_ Dawn -- c1111111.md');
    expect(chapterFileName(structure[2]!)).toBe('untitled -- c2222222.md');
  });
});
