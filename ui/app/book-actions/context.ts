import type { OpenBook, SheetRecord } from '../../model';
import type { LibraryStore } from '../../storage';

/** Sheet id to its stack id (null for a loose sheet); sheets whose record is missing are not in it. */
export type StackLookupMap = Map<string, string | null>;

/** What a book action works on: the open book (whose order and desk it replaces), the store it saves through, the lookup it keeps current. */
export interface BookActionContext {
  store: LibraryStore;
  book: OpenBook;
  lookup: StackLookupMap;
}

/** What an action changed, so that the controller knows what to render. */
export interface BookActionOutcome {
  /** False when the action had nothing to do and touched nothing. */
  changed: boolean;
  /** Sheets whose records were written. */
  savedSheetIds: string[];
  /** Sheets whose records could not be loaded; they were left as they are. */
  skippedSheetIds: string[];
  orderChanged: boolean;
  deskChanged: boolean;
}

export function unchanged(): BookActionOutcome {
  return { changed: false, savedSheetIds: [], skippedSheetIds: [], orderChanged: false, deskChanged: false };
}

export function stackIdOf(lookup: StackLookupMap, sheetId: string): string | null {
  return lookup.get(sheetId) ?? null;
}

/**
 * A sheet's record, or null when it is missing or cannot be read. An unreadable record
 * is reported through the store's error callback (it names the file) and left alone:
 * it is never written over.
 */
export async function loadSheetOrSkip(ctx: BookActionContext, sheetId: string): Promise<SheetRecord | null> {
  try {
    return await ctx.store.loadSheet(ctx.book.book.folderName, sheetId);
  } catch (failure) {
    ctx.store.onError(failure);
    return null;
  }
}
