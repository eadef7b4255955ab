import { describe, expect, it } from 'vitest';
import { ExportMessages } from './document';
import type { LoadWriterModule } from './render';
import { createExportEnvironment, exportBook, exportMachineSheet, exportNote, exportSheets, runExport } from './runner';
import { createExportSaver, type SavedFormat, type SaveOutcome, type SaveTarget } from './save';
import { memorySheets, node, openBook, sheetRecord, typedGrid } from './test-support/books';

const noWriters: LoadWriterModule = async () => ({});

function recordingTarget(answer: SaveOutcome = { ok: true }) {
  const saved: Array<{ fileName: string; text: string; format: SavedFormat }> = [];
  const target: SaveTarget = async (bytes, fileName, format) => {
    saved.push({ fileName, text: new TextDecoder().decode(bytes), format });
    return answer;
  };
  return { saved, target };
}

const book = openBook({
  title: 'Novel',
  structure: [node('c1', 'scene', 'Dawn', null, 0)],
  byScene: { c1: ['s1', 's2', 's3', 'gone'] },
});
const sheets = memorySheets([
  sheetRecord('s1', ['First sheet.']),
  sheetRecord('s2', ['Second sheet.']),
  { ...sheetRecord('s3', ['Third.']), machine: { ...typedGrid([]).snapshot(), leftMargin: 10, rightMargin: 40 } },
]);

describe('export entry points', () => {
  it('export the book through the save target under its title', async () => {
    const { saved, target } = recordingTarget();
    const env = createExportEnvironment({ loadWriter: noWriters, target });
    expect(await exportBook(env, book, sheets, 'md')).toEqual({});
    expect(saved).toEqual([{ fileName: 'Novel.md', format: 'md', text: '# Novel\n\n- Dawn\n\n# Dawn\n\nFirst sheet.\n\nSecond sheet.\n\nThird.\n' }]);
  });

  it('save a whole book as a standard manuscript under its own name, and only a whole book in PDF or DOCX', async () => {
    const { saved, target } = recordingTarget();
    const asked: unknown[] = [];
    const writers: LoadWriterModule = async () => ({
      renderManuscriptPdf: async (_document: unknown, paper: unknown) => {
        asked.push(paper);
        return new Uint8Array([1]);
      },
    });
    const env = createExportEnvironment({ loadWriter: writers, target });
    expect(await exportBook(env, book, sheets, 'pdf', 'a4')).toEqual({});
    expect([saved.map((s) => s.fileName), asked]).toEqual([['Novel-manuscript.pdf'], ['a4']]);
    expect(await exportBook(env, book, sheets, 'epub', 'letter')).toEqual({ message: ExportMessages.manuscriptWholeBook });
    const sheet = { kind: 'sheet', bookTitle: 'N', texts: ['a'], index: 1 } as const;
    expect(await runExport(env, sheet, 'pdf', 'letter')).toEqual({ ok: false, message: ExportMessages.manuscriptWholeBook });
  });

  it('read the word list of the language at a line-end hyphen once, and join the word it knows', async () => {
    const { saved, target } = recordingTarget();
    const lists: string[] = [];
    const env = createExportEnvironment({
      loadWriter: noWriters,
      target,
      loadWordList: async (language) => {
        lists.push(language);
        return '0sur\n3prisingly';
      },
    });
    const hyphened = memorySheets([sheetRecord('s1', ['The river rose sur-', 'prisingly fast.'])]);
    const oneSheet = openBook({ title: 'Novel', structure: [node('c1', 'scene', 'Dawn', null, 0)], byScene: { c1: ['s1'] } });
    await exportBook(env, oneSheet, hyphened, 'txt');
    await exportBook(env, oneSheet, hyphened, 'txt');
    expect(lists).toEqual(['en']);
    expect(saved[0]!.text).toContain('The river rose surprisingly fast.');
  });

  it('export sheets by their place in the book, a missing one adding nothing', async () => {
    const { saved, target } = recordingTarget();
    const env = createExportEnvironment({ loadWriter: noWriters, target });
    expect(await exportSheets(env, book, sheets, ['s2', 'gone', 's3'], 'txt')).toEqual({});
    expect(await exportSheets(env, book, sheets, ['s3'], 'txt')).toEqual({});
    expect(saved.map((s) => [s.fileName, s.text])).toEqual([
      ['Novel-листы-2-3.txt', 'Second sheet.\nThird.\n'],
      ['Novel-лист-3.txt', `${'\n'.repeat(6)}${' '.repeat(10)}Third.\n`],
    ]);
  });

  it('export the sheet in the machine, with or without a book', async () => {
    const { saved, target } = recordingTarget();
    const env = createExportEnvironment({ loadWriter: noWriters, target });
    const engine = typedGrid(['In the machine.']);
    expect(await exportMachineSheet(env, null, engine, 'md')).toEqual({});
    expect(await exportMachineSheet(env, book, engine, 'md', 7)).toEqual({});
    expect(saved.map((s) => s.fileName)).toEqual(['Untitled-лист-1.md', 'Novel-лист-7.md']);
  });

  it('export a note by its place among the note cards, and refuse what is not one', async () => {
    const { saved, target } = recordingTarget();
    const env = createExportEnvironment({ loadWriter: noWriters, target });
    const sticker = (id: string, text: string) => ({ id, kind: 'sticker', text }) as never;
    const items = [sticker('n1', 'One'), { id: 'p', kind: 'paper', text: '' } as never, sticker('n2', 'Two\n\nlines')];
    expect(await exportNote(env, book, items, 'n2', 'txt')).toEqual({});
    expect(saved).toEqual([{ fileName: 'Novel-note-2.txt', format: 'txt', text: 'Two\nlines\n' }]);
    expect(await exportNote(env, book, items, 'p', 'txt')).toEqual({ message: 'Note not found.' });
    expect(await exportNote(env, book, items, 'missing', 'txt')).toEqual({ message: 'Note not found.' });
  });

  it('hand a browser download back to the menu', async () => {
    const { target } = recordingTarget({ ok: true, downloadUrl: 'blob:x' });
    const env = createExportEnvironment({ loadWriter: noWriters, target });
    expect(await exportBook(env, book, sheets, 'txt')).toEqual({ successDownload: { url: 'blob:x', filename: 'Novel.txt' } });
  });

  it('go on without sheets the store cannot read', async () => {
    const { saved, target } = recordingTarget();
    const env = createExportEnvironment({ loadWriter: noWriters, target });
    const flaky = { loadSheet: async (folder: string, id: string) => (id === 's2' ? Promise.reject(new Error('disk')) : sheets.loadSheet(folder, id)) };
    expect(await exportBook(env, book, flaky, 'txt')).toEqual({});
    expect(saved[0]!.text).not.toContain('Second');
  });
});

describe('failures come back as messages, and nothing is saved', () => {
  const sheetRequest = { kind: 'sheet', bookTitle: 'N', texts: ['typed'], index: 1 } as const;

  it.each([
    ['nothing to export', { kind: 'sheet', bookTitle: 'N', texts: [' '], index: 1 } as const, noWriters, ExportMessages.emptySheet],
    ['a writer that throws', sheetRequest, async () => ({ renderPdf: async () => Promise.reject(new Error('Could not load Tinos font for PDF export.')) }), ExportMessages.pdfFont],
    ['a writer that throws without a message', sheetRequest, async () => ({ renderPdf: async () => Promise.reject(new Error('')) }), 'Export failed.'],
    ['a writer that writes nothing', sheetRequest, async () => ({ renderPdf: async () => new Uint8Array() }), 'Export produced an empty file.'],
    ['a writer module that does not load', sheetRequest, () => Promise.reject(new TypeError('Failed to fetch dynamically imported module')), 'Failed to fetch dynamically imported module'],
  ] satisfies Array<[string, Parameters<typeof runExport>[1], LoadWriterModule, string]>)('%s', async (_case, request, loadWriter, message) => {
    const { saved, target } = recordingTarget();
    const env = createExportEnvironment({ loadWriter, target });
    expect(await runExport(env, request, 'pdf')).toEqual({ ok: false, message });
    expect(saved).toEqual([]);
  });

  it.each([
    ['a dismissed dialog', async () => ({ ok: false, cancelled: true }) as const, { ok: false, cancelled: true, message: 'Save cancelled.' }],
    ['a failing file service', async () => Promise.reject(new Error('command `fs_write_bytes` is not allowed for path /x')), { ok: false, message: 'command `fs_write_bytes` is not allowed for path /x' }],
    ['a failure without a message', async () => Promise.reject(new Error('')), { ok: false, message: 'Could not save file.' }],
  ] satisfies Array<[string, SaveTarget, object]>)('%s', async (_case, target, result) => {
    const env = createExportEnvironment({ loadWriter: noWriters, target });
    expect(await runExport(env, sheetRequest, 'txt')).toEqual(result);
    expect(env.saver.exportBusy).toBe(false);
  });

  it('refuses a second save while the first is in progress, then saves again', async () => {
    let release!: () => void;
    const saver = createExportSaver(() => new Promise<SaveOutcome>((resolve) => (release = () => resolve({ ok: true }))));
    const first = saver.saveExportBytes(new Uint8Array([1]), 'a.txt', 'txt');
    expect(saver.exportBusy).toBe(true);
    expect(await saver.saveExportBytes(new Uint8Array([2]), 'b.txt', 'txt')).toEqual({ ok: false, message: 'Export already in progress.' });
    release();
    expect(await first).toEqual({ ok: true });
    expect(saver.exportBusy).toBe(false);
  });
});
