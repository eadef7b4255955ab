export { sheetTextLoader, type SheetSource, type SheetTextLoader } from './sheet-text-loader';
export { lazyPreviews, type LazyPreviews } from './lazy-previews';
