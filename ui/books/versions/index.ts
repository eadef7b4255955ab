// "Earlier versions…" of a sheet: the versions the book keeps, and bringing one back beside the sheet.
export { openVersionsDialog, versionDate, versionFirstLine, versionTime, VERSIONS_TEXTS, type SheetVersion, type VersionsDialogProps } from './versions-dialog';
