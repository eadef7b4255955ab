// The format and layout the writer chose last, kept for the rest of the run only: every
// save menu starts from them. The manuscript's paper is the writer's for good (Letter or
// A4 goes with where they send it), kept with the machine preferences. A storage that
// refuses costs only the preselection.
import { MANUSCRIPT_PAPERS, isExportFormat, type ExportFormat, type ManuscriptPaper } from '../document';
import type { SaveLayout } from './texts';

export const LAST_FORMAT_KEY = 'qv.export.lastFormat';
export const LAST_LAYOUT_KEY = 'qv.export.lastLayout';
export const MANUSCRIPT_PAPER_KEY = 'clattern.manuscriptPaper.v1';

function runStorage(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

function lastingStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function read<T extends string>(storage: Storage | null, key: string, allowed: readonly T[], fallback: T): T {
  try {
    const stored = storage?.getItem(key);
    return allowed.find((value) => value === stored) ?? fallback;
  } catch {
    return fallback;
  }
}

function write(storage: Storage | null, key: string, value: string): void {
  try {
    storage?.setItem(key, value);
  } catch {
    // only the preselection of the next menu is lost
  }
}

export function rememberedLayout(storage: Storage | null = runStorage()): SaveLayout {
  return read<SaveLayout>(storage, LAST_LAYOUT_KEY, ['book', 'manuscript'], 'book');
}

export function rememberLayout(layout: SaveLayout, storage: Storage | null = runStorage()): void {
  write(storage, LAST_LAYOUT_KEY, layout);
}

export function rememberedPaper(storage: Storage | null = lastingStorage()): ManuscriptPaper {
  return read(storage, MANUSCRIPT_PAPER_KEY, MANUSCRIPT_PAPERS, 'letter');
}

export function rememberPaper(paper: ManuscriptPaper, storage: Storage | null = lastingStorage()): void {
  write(storage, MANUSCRIPT_PAPER_KEY, paper);
}

export function rememberedFormat(storage: Storage | null = runStorage()): ExportFormat {
  try {
    const stored = storage?.getItem(LAST_FORMAT_KEY);
    return isExportFormat(stored) ? stored : 'pdf';
  } catch {
    return 'pdf';
  }
}

export function rememberFormat(format: ExportFormat, storage: Storage | null = runStorage()): void {
  write(storage, LAST_FORMAT_KEY, format);
}
