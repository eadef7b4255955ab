// Every name and place of the workspace on disk. The Russian names are what the writer
// sees in a file manager; the data folder holds the exact records.

export const LIBRARY_FILE = 'library.json';
export const ARCHIVE_FOLDER = '_Архив';
export const DATA_FOLDER = '.clattern';
export const TRASH_FOLDER = 'Корзина';

export const BookPaths = {
  title: 'Титульный лист.md',
  readme: 'README.md',
  journal: 'Дневник',
  notes: 'Материалы/Заметки',
  unsorted: 'Рукопись/00 Не разобранное',
  manuscript: 'Рукопись',
  fullManuscript: 'Рукопись/Рукопись целиком.md',
  importOriginals: 'Импорт/Оригиналы',
} as const;

export const FULL_MANUSCRIPT_NAME = 'Рукопись целиком.md';

export const DataFiles = {
  opsLog: 'history/ops.jsonl',
  checksums: 'checksums.json',
  mdSync: 'md-sync.json',
  pending: 'pending.json',
  revisions: 'revisions',
  conflicts: 'conflicts',
  gitExport: 'git-export',
  sheetSummary: 'sheet-summary.json',
  /** What was typed on the sheet in the machine since its last save; folded into the record by every save. */
  keystrokes: 'keystrokes.jsonl',
} as const;

export const RecordFiles = {
  project: 'project.json',
  structure: 'structure.json',
  order: 'order.json',
  desk: 'desk.json',
  journal: 'journal.json',
  sheets: 'sheets',
  cut: 'cut',
  history: 'history',
} as const;

/** A book-side path: the book folder and the names. */
/** The last name of a workspace path: the file or folder it names. */
export function nameInPath(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

export function bookRel(book: string, ...names: string[]): string {
  return [book, ...names].join('/');
}

/** A path inside the book's data folder. */
export function dataPath(book: string, ...names: string[]): string {
  return [book, DATA_FOLDER, ...names].join('/');
}

/** The folders made for every new or migrated book, in the order they are created. */
export function bookDirectories(book: string): string[] {
  return [
    book,
    dataPath(book, RecordFiles.sheets),
    dataPath(book, RecordFiles.cut),
    dataPath(book, RecordFiles.history),
    dataPath(book, DataFiles.revisions),
    dataPath(book, DataFiles.conflicts),
    bookRel(book, BookPaths.journal),
    bookRel(book, BookPaths.notes),
    bookRel(book, BookPaths.unsorted),
    bookRel(book, BookPaths.importOriginals),
    bookRel(book, TRASH_FOLDER),
  ];
}
