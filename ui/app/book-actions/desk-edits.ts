// What the desk asks of the book that it may not do itself: a new blank sheet, saved
// before its paper is laid on the desk.
import { newSheetRecord } from '../../model';
import type { BookActionContext } from './context';

/**
 * Saves a blank sheet of the default size with no chapter and returns its id. It is not
 * filed in the order: it lies on the desk only.
 */
export async function createDeskSheet(ctx: Pick<BookActionContext, 'store' | 'book'>): Promise<string> {
  const sheet = newSheetRecord();
  await ctx.store.saveSheet(ctx.book.book.folderName, sheet);
  return sheet.id;
}
