import type { BookRecord, Desk, StructureNode } from '../model';
import { mirrorSheetText, type MirrorSheet } from './mirror-format';

export const SEARCH_LIMIT = 40;

export interface SearchHit {
  bookId: string;
  bookTitle: string;
  kind: 'spark' | 'note' | 'scene' | 'sheet';
  label: 'Title page' | 'Desk' | 'Part' | 'Scene' | 'Sheet';
  snippet: string;
  sceneId?: string;
}

/** What search reads of one book; the sheets come lazily, since most searches stop early. */
export interface SearchableBook {
  book: BookRecord;
  desk: Desk;
  structure: StructureNode[];
  sheets(): AsyncIterable<MirrorSheet>;
}

const SNIPPET_LENGTH = 80;
/** How much of what comes before a match a snippet keeps, for the match to be read in its sentence. */
const SNIPPET_LEAD = 24;

/**
 * The stretch of a text that shows the match: its first characters while the match lies
 * among them, otherwise the characters from a little before the match, marked as cut with
 * "…". Lines are run together, since a snippet is one line.
 */
export function snippetAround(text: string, query: string, length = SNIPPET_LENGTH): string {
  const at = text.toLowerCase().indexOf(query);
  if (at < 0 || at + query.length <= length) return text.slice(0, length);
  let start = Math.max(0, at - SNIPPET_LEAD);
  // from the start of a word, when one begins near enough
  const space = text.slice(start, at).search(/\s\S/);
  if (space >= 0) start += space + 1;
  return `\u2026${text.slice(start, start + length - 1).replace(/\s*\n\s*/g, ' ')}`;
}

/** The hits of one book, in order: spark, desk notes, parts and chapters, sheets; at most `room` of them. */
export async function searchBook(open: SearchableBook, q: string, room: number): Promise<SearchHit[]> {
  const hits: SearchHit[] = [];
  const matches = (text: string) => text.toLowerCase().includes(q);
  const { book } = open;
  const named = book.title || 'Untitled';
  const spark = book.spark?.text ?? '';
  if (matches(spark)) {
    hits.push({ bookId: book.id, bookTitle: book.title || spark.slice(0, 40), kind: 'spark', label: 'Title page', snippet: snippetAround(spark, q) });
  }
  for (const item of open.desk.items ?? []) {
    if (matches(item.text)) hits.push({ bookId: book.id, bookTitle: named, kind: 'note', label: 'Desk', snippet: snippetAround(item.text, q) });
  }
  for (const node of open.structure) {
    if (!matches(node.title)) continue;
    const hit: SearchHit = { bookId: book.id, bookTitle: named, kind: 'scene', label: node.kind === 'part' ? 'Part' : 'Scene', snippet: node.title };
    if (node.kind === 'scene') hit.sceneId = node.id;
    hits.push(hit);
  }
  if (hits.length >= room) return hits.slice(0, room);
  for await (const sheet of open.sheets()) {
    // the grid's text starts with the empty rows above the first line; the snippet should show words
    const text = mirrorSheetText(sheet).trim();
    if (!matches(text)) continue;
    const hit: SearchHit = { bookId: book.id, bookTitle: named, kind: 'sheet', label: 'Sheet', snippet: snippetAround(text, q) };
    if (sheet.sceneId) hit.sceneId = sheet.sceneId;
    hits.push(hit);
    if (hits.length >= room) break;
  }
  return hits;
}
