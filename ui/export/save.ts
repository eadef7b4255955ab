// The save step: in the desktop host the platform's save dialog picks the file and the
// file-access service writes it; in a browser the bytes become a download. One save at
// a time in the whole program: the saver's busy flag is shared by every menu.
import { clickDownloadLink } from './download';
import { currentHost, type HostInvoke } from '../storage';
import { EXPORT_FORMATS, ExportMessages, type ExportFormat, type ExportFormatInfo } from './document';

export type SaveOutcome =
  | { ok: true; downloadUrl?: string }
  | { ok: false; cancelled: true }
  | { ok: false; message: string };

/** What the save step can hand over: an export format, or the sheet snapshot's picture. */
export type SavedFormat = ExportFormat | 'png';

const SAVED_FORMATS: Readonly<Record<SavedFormat, ExportFormatInfo>> = {
  ...EXPORT_FORMATS,
  png: { extension: 'png', mimeType: 'image/png', filterName: 'PNG image' },
};

/** Hands finished bytes to the writer's disk; may throw, the saver turns that into a message. */
export type SaveTarget = (bytes: Uint8Array, fileName: string, format: SavedFormat) => Promise<SaveOutcome>;

export interface ExportSaver {
  /** True while a save step runs; menus refuse to start another one meanwhile. */
  readonly exportBusy: boolean;
  saveExportBytes(bytes: Uint8Array, fileName: string, format: SavedFormat): Promise<SaveOutcome>;
}

export function createExportSaver(target: SaveTarget): ExportSaver {
  let busy = false;
  return {
    get exportBusy() {
      return busy;
    },
    async saveExportBytes(bytes, fileName, format) {
      if (busy) return { ok: false, message: ExportMessages.busy };
      busy = true;
      try {
        return await target(bytes, fileName, format);
      } catch (error) {
        return { ok: false, message: errorMessage(error) || ExportMessages.saveFailed };
      } finally {
        busy = false;
      }
    },
  };
}

export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  return '';
}

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

/** The desktop host: its save dialog with the format's one filter, then the file-access service. */
export function hostSaveTarget(invoke: HostInvoke): SaveTarget {
  return async (bytes, fileName, format) => {
    const { filterName, extension } = SAVED_FORMATS[format];
    const chosen = await invoke('dialog_save', { defaultName: fileName, filters: [{ name: filterName, extensions: [extension] }] });
    if (typeof chosen !== 'string' || chosen === '') return { ok: false, cancelled: true };
    try {
      await invoke('fs_write_bytes', { path: chosen, base64: bytesToBase64(bytes) });
    } catch (error) {
      // the file service's reason alone ("File name too long") does not say which file
      return { ok: false, message: `Could not save \u201c${chosen}\u201d: ${errorMessage(error) || ExportMessages.saveFailed}` };
    }
    return { ok: true };
  };
}

/**
 * A browser download through a link the page clicks itself. The object URL is handed
 * back, not released: the menu offers it again as a link until it closes.
 */
export function downloadSaveTarget(page: Document = document): SaveTarget {
  return async (bytes, fileName, format) => {
    const blob = new Blob([bytes as BlobPart], { type: SAVED_FORMATS[format].mimeType });
    const url = URL.createObjectURL(blob);
    clickDownloadLink(fileName, url, page);
    return { ok: true, downloadUrl: url };
  };
}

/** The host's dialog when the page runs in the host, a download otherwise. */
export function platformSaveTarget(): SaveTarget {
  const host = currentHost();
  return host ? hostSaveTarget(host) : downloadSaveTarget();
}
