// The sheet snapshot leaves through the same save step as every export: inside the
// desktop host a download link leads nowhere (the window does not navigate to blob:
// addresses), so the picture goes through the save dialog there, and is a download in
// a browser.
import type { PageGrid } from '../core';
import { renderSheetPng, SheetImage } from '../machine';
import type { ExportSaver } from './save';
import { errorMessage } from './save';

export const SnapshotMessages = {
  notDrawn: 'The sheet snapshot could not be drawn here.',
} as const;

/** Paints the sheet and saves "sheet.png"; answers a message only when something went wrong. */
export async function exportSheetSnapshot(
  saver: ExportSaver,
  engine: { sheet: PageGrid },
  charWidth: number,
  typeface: string,
): Promise<string | null> {
  let blob: Blob | null;
  try {
    blob = await renderSheetPng(engine.sheet.clone(), charWidth, typeface);
  } catch (error) {
    return errorMessage(error) || SnapshotMessages.notDrawn;
  }
  if (!blob) return SnapshotMessages.notDrawn;
  const outcome = await saver.saveExportBytes(new Uint8Array(await blob.arrayBuffer()), SheetImage.fileName, 'png');
  if (outcome.ok) {
    const url = outcome.downloadUrl;
    // the browser has taken the download by then; the address is of no further use
    if (url) setTimeout(() => URL.revokeObjectURL(url), 60_000);
    return null;
  }
  return 'message' in outcome ? outcome.message : null;
}
