// Typewritten lines back into paragraphs. A typist breaks lines by the bell, not by
// sense, so a full line runs on into the next one; a line that stops well short of the
// right margin, or a blank line, is where a paragraph really ends.

/** The line width a sheet's paragraphs are read with when its margins are not known. */
export const DEFAULT_PRINT_WIDTH = 65;
/** A book reads every chapter with one width, whatever margins its sheets were typed with. */
export const BOOK_PRINT_WIDTH = 65;

export function joinLinesToParagraphs(text: string, width: number): string[] {
  const paragraphs: string[] = [];
  let buffer = '';
  const end = () => {
    const paragraph = buffer.trim();
    if (paragraph !== '') paragraphs.push(paragraph);
    buffer = '';
  };
  for (const line of text.split('\n')) {
    const words = line.trim();
    if (words === '') {
      end();
      continue;
    }
    // The margin's leading blanks count for the length test but never reach the paragraph.
    if (buffer === '') buffer = words;
    else if (buffer.endsWith('-')) buffer += words;
    else buffer += ` ${words}`;
    if (line.length < width - 1) end();
  }
  end();
  return paragraphs;
}

/**
 * Sheets read as one stream of lines. Every sheet begins below its top margin, so the
 * blank rows above its first typed line are paper, not a paragraph break: without them
 * a paragraph whose last line fills the bottom of one sheet runs on onto the next.
 * A sheet with nothing typed on it adds no lines at all.
 */
export function sheetStream(texts: readonly string[]): string {
  const kept: string[] = [];
  for (const text of texts) {
    const lines = text.split('\n');
    let first = 0;
    while (first < lines.length && lines[first]!.trim() === '') first++;
    if (first < lines.length) kept.push(lines.slice(first).join('\n'));
  }
  return kept.join('\n');
}
