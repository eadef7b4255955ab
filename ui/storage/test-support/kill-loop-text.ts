import type { SheetRecord } from '../../model';
import { PageGrid, sheetText } from '../../core';
import { paginateText } from '../text-layout';

/** The text of a sheet at a version: long enough that a kill often lands inside its write. */
export function versionLines(id: string, version: string): string {
  return Array.from({ length: 40 }, (_, line) => `${id.slice(0, 8)} version ${version} line ${line}`).join('\n');
}

export function versionText(id: string, version: string): SheetRecord['sheet'] {
  return paginateText(versionLines(id, version))[0]!.toJSON() as unknown as SheetRecord['sheet'];
}

/** The sheet text a sheet saved at a version reads back as. */
export function versionSheetText(id: string, version: string): string {
  return sheetText(PageGrid.fromJSON(versionText(id, version)));
}
