// A folder's colour follows from its book's id alone, so a book keeps its colour on
// every run and every machine.

export type FolderColour = 'manila' | 'kraft' | 'red' | 'green';

const COLOURS: readonly FolderColour[] = ['manila', 'kraft', 'red', 'green'];

/** How each colour is drawn. */
export const FOLDER_PAINT: Readonly<Record<FolderColour, string>> = {
  manila: '#d6bd86',
  kraft: '#b08657',
  red: '#8a4a3a',
  green: '#6d785b',
};

export function folderColour(id: string): FolderColour {
  let t = 0;
  for (let i = 0; i < id.length; i++) t = (t + id.charCodeAt(i) * 17) % 4;
  return COLOURS[t]!;
}

/** Red and green folders are dark and take their number in light ink. */
export function isDarkFolder(colour: FolderColour): boolean {
  return colour === 'red' || colour === 'green';
}
