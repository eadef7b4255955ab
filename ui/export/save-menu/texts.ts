import type { ExportFormat } from '../document';
import type { RadioOption } from './radio-group';

/** The menus' own words, exactly as the writer reads them. */
export const SaveMenuTexts = {
  whatToSave: 'What to save',
  format: 'Format',
  currentSheet: 'Current sheet',
  wholeBook: 'Whole book',
  save: 'Save',
  saving: 'Saving\u2026',
  saveManuscript: 'Save manuscript',
  saveBound: 'Save bound book',
  contextSave: 'Save',
  busy: 'Saving already in progress \u2014 wait for it to finish.',
  failed: 'Save failed.',
  downloadBefore: 'File ready. If download did not start, use ',
  downloadAfter: '. Press Esc to close.',
} as const;

export const FORMAT_OPTIONS: readonly RadioOption<ExportFormat>[] = [
  { value: 'pdf', label: 'PDF' },
  { value: 'docx', label: 'DOCX' },
  { value: 'epub', label: 'EPUB' },
  { value: 'txt', label: 'TXT' },
  { value: 'md', label: 'MD' },
];

export type SaveScope = 'sheet' | 'book';

export const SCOPE_OPTIONS: readonly RadioOption<SaveScope>[] = [
  { value: 'sheet', label: SaveMenuTexts.currentSheet },
  { value: 'book', label: SaveMenuTexts.wholeBook },
];
