import { newPaper, newSticker } from './desk-items';
import { findFreeSpot } from './desk-placement';
import { emptyDesk, type Desk, type LegacyNote } from './records';

// Where the first items of a desk built from older notes start.
const FIRST_SPOT = 32;

/** A first desk for a book of the older layout, which kept notes as separate files. */
export function deskFromNotes(notes: readonly LegacyNote[]): Desk {
  const desk = emptyDesk();
  for (const note of notes) {
    if (note.kind === 'sheet-probe' && note.sheetId) {
      const spot = findFreeSpot(desk.items, FIRST_SPOT, FIRST_SPOT, 'paper');
      desk.items.push(newPaper(spot.x, spot.y, note.sheetId));
    } else {
      const spot = findFreeSpot(desk.items, FIRST_SPOT, FIRST_SPOT, 'sticker');
      const sticker = newSticker(spot.x, spot.y);
      desk.items.push({
        ...sticker,
        text: typeof note.text === 'string' ? note.text : '',
        tags: Array.isArray(note.tags) ? [...note.tags] : [],
        nearSceneId: note.nearSceneId ?? null,
        createdAt: typeof note.createdAt === 'number' ? note.createdAt : sticker.createdAt,
      });
    }
  }
  return desk;
}
