import type { ExportFormat, ManuscriptPaper } from '../document';
import type { RadioOption } from './radio-group';

/** The menus' own words, exactly as the writer reads them. */
export const SaveMenuTexts = {
  whatToSave: 'What to save',
  format: 'Format',
  layout: 'Layout',
  bookLayout: 'Book',
  manuscriptLayout: 'Standard manuscript',
  paper: 'Paper',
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

/** A whole book in PDF or DOCX goes out as a book or as a standard manuscript. */
export type SaveLayout = 'book' | 'manuscript';

export const LAYOUT_OPTIONS: readonly RadioOption<SaveLayout>[] = [
  { value: 'book', label: SaveMenuTexts.bookLayout },
  { value: 'manuscript', label: SaveMenuTexts.manuscriptLayout },
];

export const PAPER_OPTIONS: readonly RadioOption<ManuscriptPaper>[] = [
  { value: 'letter', label: 'US Letter' },
  { value: 'a4', label: 'A4' },
];
