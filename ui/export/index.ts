// What the rest of the interface may use of exporting. The PDF, DOCX and EPUB writers
// are not here: they live in their own modules and load through `loadWriter`.
export {
  EXPORT_FORMATS,
  ExportMessages,
  UNTITLED,
  exportFileName,
  isExportFormat,
  isSceneBreak,
  MANUSCRIPT_PAPERS,
  type ManuscriptPaper,
  type ExportBlock,
  type ExportDocument,
  type ExportFormat,
  type ExportFormatInfo,
  type ExportLanguage,
  type ExportScope,
  type TocEntry,
  type TocLevel,
} from './document';
export { authorOf, buildExportDocument, isEmptyResult, type AssemblyResult, type ExportAuthor, type ExportRequest } from './assembly';
export { joinLinesToParagraphs, paragraphsOfSheets, DEFAULT_PRINT_WIDTH, type LineEndWords } from './paragraphs';
export { detectLanguage } from './language';
export { sanitizeFileStem, MAX_STEM_LENGTH } from './file-stem';
export { chapterSheetIds, noteOrdinal, outlineChapters, outlineEntries, sheetOrdinal, type OutlineChapter } from './outline';
export { writeMarkdown, writeTxt } from './text-writers';
export { hasManuscriptForm, renderExport, type LoadWriterModule, type WriterModuleName } from './render';
export { cachedWordLists, judgeLineEnds, languagesAtLineEnds, lineEndWordsFor, wordUsage, type LoadWordList, type WordLists } from './line-end-words';
export { knowsWord, readWordList, type WordList } from './word-list';
export { countWords, manuscriptWords, runningHeader, wordCountLine } from './manuscript';
export {
  createExportSaver,
  downloadSaveTarget,
  hostSaveTarget,
  platformSaveTarget,
  type ExportSaver,
  type SaveOutcome,
  type SavedFormat,
  type SaveTarget,
} from './save';
export { exportSheetSnapshot, SnapshotMessages } from './sheet-snapshot';
export {
  createExportEnvironment,
  exportBook,
  exportMachineSheet,
  exportNote,
  exportSheets,
  runExport,
  toMenuResult,
  type ExportEnvironment,
  type ExportResult,
  type MachineSheet,
  type MenuResult,
  type SheetSource,
  type SuccessDownload,
} from './runner';
export * from './save-menu';
