// The format the writer chose last, kept for the rest of the run only: every save menu
// starts from it. A storage that refuses costs only the preselection.
import { isExportFormat, type ExportFormat } from '../document';

export const LAST_FORMAT_KEY = 'qv.export.lastFormat';

function runStorage(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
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
  try {
    storage?.setItem(LAST_FORMAT_KEY, format);
  } catch {
    // only the preselection of the next menu is lost
  }
}
