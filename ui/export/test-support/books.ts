// Small books for the export tests: records built in memory, sheets typed with the
// real engine from row 6, column 10.
import { TypewriterEngine, sheetText } from '../../core';
import type { OpenBook, SheetRecord, StructureNode } from '../../model';

export function typedGrid(lines: readonly string[]): TypewriterEngine {
  const engine = new TypewriterEngine();
  let time = 1000;
  for (const line of lines) {
    for (const char of line) {
      if (char === ' ') engine.space();
      else engine.strike(char, (time += 140));
    }
    engine.carriageReturn();
  }
  return engine;
}

export function typedText(lines: readonly string[]): string {
  return sheetText(typedGrid(lines).sheet);
}

export function sheetRecord(id: string, lines: readonly string[]): SheetRecord {
  return {
    id,
    createdAt: 0,
    completedAt: 1,
    sheet: typedGrid(lines).sheet.toJSON() as SheetRecord['sheet'],
    machine: null,
    sceneId: null,
    variantOf: null,
    ejectedAt: 1,
    stackId: null,
  };
}

export function node(id: string, kind: 'part' | 'scene', title: string, parentId: string | null, order: number): StructureNode {
  return { id, kind, title, intent: '', change: '', parentId, order };
}

export function openBook(options: {
  title?: string;
  structure?: StructureNode[];
  byScene?: Record<string, string[]>;
  unsorted?: string[];
}): OpenBook {
  return {
    entry: { id: 'book', folderName: 'Book', lastOpened: 0 },
    book: {
      id: 'book',
      folderName: 'Book',
      title: options.title ?? 'Novel',
      status: 'book',
      spark: { text: '', writtenAt: 0 },
      promise: '',
      lastPlace: { sceneId: null, sheetId: null, row: 6, col: 10, mode: 'scene' },
      createdAt: 0,
      updatedAt: 0,
      preview: '',
      sheetCount: 0,
    },
    structure: options.structure ?? [],
    order: { byScene: options.byScene ?? {}, unsorted: options.unsorted ?? [] },
    desk: { items: [], links: [] },
    journal: { entries: [] },
  };
}

/** A sheet source over records in memory. */
export function memorySheets(records: readonly SheetRecord[]): { loadSheet(folder: string, id: string): Promise<SheetRecord | null> } {
  const byId = new Map(records.map((record) => [record.id, record]));
  return { loadSheet: async (_folder, id) => byId.get(id) ?? null };
}
