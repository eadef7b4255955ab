import { newId } from './ids';
import type { JournalEntry } from './records';

// Older books kept the journal as one Markdown file: pieces separated by a line
// of three hyphens, each headed by its time in the Russian form 01.05.2024, 12:30:45.
const PIECE_SEPARATOR = /\r?\n---\r?\n/;
const DOTTED_DATE = /(\d+)\.(\d+)\.(\d+)/;
const ISO_DATE_TIME = /^(\d{4})-(\d{1,2})-(\d{1,2})(?:,\s*(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$/;

export function parseJournalMarkdown(text: string, now: number = Date.now()): JournalEntry[] {
  const entries: JournalEntry[] = [];
  for (const rawPiece of text.split(PIECE_SEPARATOR)) {
    const piece = rawPiece.trim();
    if (piece === '') continue;
    const lines = piece.split(/\r?\n/);
    const headline = lines[0].trim().replace(DOTTED_DATE, (_, a: string, b: string, c: string) => `${c}-${b}-${a}`);
    const dated = readLocalDateTime(headline);
    const body = (dated === null ? lines : lines.slice(1)).join('\n').trim();
    if (body === '') continue;
    entries.push({ id: newId(), createdAt: dated ?? now, text: body });
  }
  return entries.sort((a, b) => b.createdAt - a.createdAt);
}

/** The time stamp of "year-month-day[, hours:minutes[:seconds]]" in local time, or null. */
function readLocalDateTime(line: string): number | null {
  const match = ISO_DATE_TIME.exec(line);
  if (!match) return null;
  const [year, month, day, hours = 0, minutes = 0, seconds = 0] = match
    .slice(1)
    .map((part) => (part === undefined ? undefined : Number(part)));
  if (year === undefined || month === undefined || day === undefined) return null;
  if (hours > 23 || minutes > 59 || seconds > 59) return null;
  const date = new Date(year, month - 1, day, hours, minutes, seconds);
  // Date rolls 31.02 over into March; such a line is no calendar date.
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return null;
  return date.getTime();
}
