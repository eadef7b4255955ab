import { newPaper, newSticker } from './desk-items';
import { findFreeSpot } from './desk-placement';
import { emptyDesk, type Desk, type DeskItem, type LegacyNote } from './records';

// Where the first items of a desk built from older notes start.
const FIRST_SPOT = 32;

/**
 * The desk item an older note becomes, at the first free place among the given items:
 * a reference to a sheet becomes that sheet's paper, any other note a card keeping its
 * text, tags, chapter and time.
 */
export function deskItemFromNote(note: LegacyNote, items: readonly DeskItem[]): DeskItem {
  if (note.kind === 'sheet-probe' && note.sheetId) {
    const spot = findFreeSpot(items, FIRST_SPOT, FIRST_SPOT, 'paper');
    return newPaper(spot.x, spot.y, note.sheetId);
  }
  const spot = findFreeSpot(items, FIRST_SPOT, FIRST_SPOT, 'sticker');
  const sticker = newSticker(spot.x, spot.y);
  return {
    ...sticker,
    text: typeof note.text === 'string' ? note.text : '',
    tags: Array.isArray(note.tags) ? note.tags.filter((tag): tag is string => typeof tag === 'string') : [],
    nearSceneId: typeof note.nearSceneId === 'string' ? note.nearSceneId : null,
    createdAt: typeof note.createdAt === 'number' ? note.createdAt : sticker.createdAt,
  };
}

/** A first desk for a book of the older layout, which kept notes as separate files. */
export function deskFromNotes(notes: readonly LegacyNote[]): Desk {
  const desk = emptyDesk();
  for (const note of notes) desk.items.push(deskItemFromNote(note, desk.items));
  return desk;
}
