// What the library home draws for each book, built from the store's listings. The
// controller builds these records; the screen only draws them.
import { cardTitle, continueTypingTitle, sceneLabel, type BookRecord, type StructureNode } from '../../model';
import type { BookListing } from '../../storage';

export interface LibraryCard {
  id: string;
  title: string;
  sheetCount: number;
  sceneCount: number;
  locationLabel: string;
  updatedAt: number;
  isContinue: boolean;
}

export interface ContinueCard {
  title: string;
  meta: string;
  /** When the book was last opened; null when the entry carries no usable time. */
  openedAt: number | null;
}

/** A book loaded in full: its record and its structure. */
export interface LoadedBook {
  book: BookRecord;
  structure: StructureNode[];
}

/** The label of a card whose book is not in any chapter at its last place. */
export const DESK_LOCATION = 'desk';

function chapterCount(structure: readonly StructureNode[]): number {
  return structure.filter((node) => node.kind === 'scene').length;
}

/**
 * One folder of the library. `loaded` is null when the book's structure could not be
 * loaded: the card then counts no chapters and names no place.
 */
export function libraryCard(listing: BookListing, loaded: LoadedBook | null, isContinue: boolean): LibraryCard {
  const book = loaded?.book ?? listing.book;
  const place = loaded ? sceneLabel(loaded.structure, book.lastPlace?.sceneId) : '';
  return {
    id: listing.entry.id,
    title: cardTitle(book),
    sheetCount: book.sheetCount,
    sceneCount: loaded ? chapterCount(loaded.structure) : 0,
    locationLabel: place === '' ? DESK_LOCATION : place,
    updatedAt: listing.entry.lastOpened,
    isContinue,
  };
}

/**
 * The "Continue typing" card for the index's last book, or null when there is no such
 * book or it is on the shelf. `listing` is the last book's listing (null when its
 * record did not load or its entry is gone).
 */
export function continueCard(listing: BookListing | null, loaded: LoadedBook | null): ContinueCard | null {
  if (!listing || listing.book.status === 'shelved') return null;
  const book = loaded?.book ?? listing.book;
  const preview = (book.preview ?? '').slice(0, 50);
  // a part that is empty leaves no separator hanging at the start or the end
  const meta = [loaded ? sceneLabel(loaded.structure, book.lastPlace?.sceneId) : '', preview].filter((part) => part !== '').join(' · ');
  const opened = listing.entry.lastOpened;
  return {
    title: continueTypingTitle(book),
    meta,
    openedAt: Number.isFinite(opened) && opened > 0 ? opened : null,
  };
}

/** The line under the heading. */
export function countsLine(mainCards: readonly LibraryCard[]): string {
  const sheets = mainCards.reduce((sum, card) => sum + card.sheetCount, 0);
  return `${plural(mainCards.length, 'manuscript', 'manuscripts')} in the library · ${plural(sheets, 'sheet', 'sheets')}`;
}

/**
 * The number on a folder: its place among the cards of its own list ordered from the
 * longest untouched to the latest. Books opened at the same moment keep their list order.
 */
export function folderNumber(card: LibraryCard, cardsOfItsList: readonly LibraryCard[]): number {
  const ordered = [...cardsOfItsList].sort((a, b) => a.updatedAt - b.updatedAt);
  const at = ordered.findIndex((candidate) => candidate.id === card.id);
  return at === -1 ? ordered.length + 1 : at + 1;
}

function plural(count: number, one: string, many: string): string {
  return `${count} ${count === 1 ? one : many}`;
}

/** The first caption line under a folder: chapters, sheets and where work stopped. */
export function captionCounts(card: LibraryCard): string {
  const parts: string[] = [];
  if (card.sceneCount > 0) parts.push(plural(card.sceneCount, 'scene', 'scenes'));
  parts.push(plural(card.sheetCount, 'sheet', 'sheets'));
  if (card.locationLabel !== DESK_LOCATION) parts.push(card.locationLabel);
  return parts.join(' · ');
}
