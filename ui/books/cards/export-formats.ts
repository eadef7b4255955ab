/** The formats a sheet, a stack or a note can be saved in, in menu order. */
export type ExportFormat = 'pdf' | 'docx' | 'epub' | 'txt' | 'md';
/** The paper of a book saved as a standard manuscript. */
export type ManuscriptPaper = 'letter' | 'a4';

export const EXPORT_FORMATS: readonly { id: ExportFormat; label: string }[] = [
  { id: 'pdf', label: 'PDF' },
  { id: 'docx', label: 'DOCX' },
  { id: 'epub', label: 'EPUB' },
  { id: 'txt', label: 'TXT' },
  { id: 'md', label: 'MD' },
];

export const CONTEXT_SAVE_LABEL = 'Save';
