// What the rest of the interface may use of workspace storage.
export type { AppendOptions, ListEntry, ReadOptions, StorageBackend } from './backend';
export { PersistError, persistError, persistErrorDetail, isPersistError, type PersistErrorOptions } from './persist-error';
export { currentHost, isDesktopHost, type HostInvoke } from './host-bridge';
export { hostErrorCode, hostFailure, isHostFailure, type HostErrorCode, type HostFailure } from './host-commands';
export { HostCommandBackend } from './host-backend';
export { createKeyedQueue, type KeyedQueue } from './keyed-queue';
export { FolderHandleBackend } from './folder-handle-backend';
export {
  announceHeldWorkspace,
  chooseWorkspaceFolder,
  hasFolderAccess,
  openStorageBackend,
  openTextFile,
  requestFolderAccess,
  useFolderHandle,
} from './workspace-access';
export type { DirectoryHandle, PickedText } from './fs-access';
export { readWorkspaceSettings, writeWorkspaceSettings, type WorkspaceSettings } from './workspace-settings';
export { hasLegacyRecords, migrateLegacyRecords } from './legacy-records';
export { ARCHIVE_FOLDER, BookPaths, bookRel, DATA_FOLDER, DataFiles, dataPath, LIBRARY_FILE, TRASH_FOLDER } from './layout';
export { encodeCompact, encodeRecord } from './json-encoding';
export { contentHash, shortHash } from './hashing';
export {
  appendOp,
  clearPending,
  detectUnfinishedSave,
  listFilesRecursive,
  markPending,
  moveToTrash,
  readChecksums,
  saveRevision,
  trackedWrite,
  writeChecksums,
  type ChecksumIndex,
  type OpRecord,
  type PendingMarker,
  type RevisionRecord,
} from './housekeeping';
export { archiveBook, type ArchiveManifest } from './archive';
export { mirrorSafeName, yamlScalar, sheetFacts, textOfSheet, type SheetFacts } from './mirror-format';
export { recordMirrorSync, syncMirrorFolder, writeMarkdownMirror, type MirrorRecords } from './mirror-write';
export type { MdSyncEntry, MdSyncIndex, MirrorFile } from './mirror-sync-index';
export { importExternalEdits, mergeThreeWay, parseMirrorFile, stripFrontMatter, type ExternalEditsResult } from './mirror-import';
export { exportForGit } from './git-export';
export { encodeLine as encodeKeystrokeLine, type ChangeLine, type KeystrokeChange, type MachineState, type RowCells } from './keystroke-entries';
export { firstSheetOfText, normalizeText, paginateText, textToSheet } from './text-layout';
export {
  DEBOUNCE_MS,
  LibraryStore,
  PERIODIC_FLUSH_MS,
  type BookListing,
  type LiveSheetSave,
  type LibraryStoreOptions,
  type OpenBookSaveOptions,
  type OpenBookSource,
  type SearchHit,
  type StoreErrorCallback,
} from './library-store';
export { isStoreNotice, StoreNotice, type NoticeStep, type StoreNoticeKind } from './store-notices';
export { syncCopyOf, type SyncCopy } from './sync-copies';
