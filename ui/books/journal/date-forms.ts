// The dates and numbers of the title page and the journal, each in the form writers of
// the book's world read them: the platform's own locale data does the formatting.

const startedDate = new Intl.DateTimeFormat('en-US', { month: 'numeric', day: 'numeric', year: 'numeric' });
const longDateTime = new Intl.DateTimeFormat('en', { month: 'long', day: 'numeric', hour: '2-digit', minute: '2-digit', hour12: true });
const journalStamp = new Intl.DateTimeFormat('ru', {
  day: '2-digit',
  month: '2-digit',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
  second: '2-digit',
  hourCycle: 'h23',
});

/** 12/14/2025 */
export function shortDate(ms: number): string {
  return startedDate.format(ms);
}

/** December 14 at 09:05 AM */
export function longDateAndTime(ms: number): string {
  return longDateTime.format(ms);
}

/** 14.12.2025, 09:05:30 */
export function journalStampText(ms: number): string {
  return journalStamp.format(ms);
}

/** English grouping with exactly the given number of decimals: 12,345 or 0.31. */
export function statNumber(value: number, decimals: number): string {
  return new Intl.NumberFormat('en-US', { minimumFractionDigits: decimals, maximumFractionDigits: decimals }).format(value);
}

const PUB_DATE = /^(\d{2})\.(\d{2})\.(\d{4})$/;

/**
 * The publication date typed as day.month.year, as midnight UTC of that day; a day or
 * month past its range carries over as the calendar does. Anything else is no date.
 */
export function parsePubDate(text: string): number | null {
  const match = PUB_DATE.exec(text.trim());
  if (!match) return null;
  const [, day, month, year] = match;
  const utc = new Date(0);
  utc.setUTCFullYear(Number(year), Number(month) - 1, Number(day));
  utc.setUTCHours(0, 0, 0, 0);
  const stamp = utc.getTime();
  return Number.isFinite(stamp) ? stamp : null;
}

/** The stored date as the day it was typed, whatever the time zone of the reader. */
export function formatPubDate(stamp: number | null | undefined): string {
  if (typeof stamp !== 'number' || !Number.isFinite(stamp)) return '';
  const date = new Date(stamp);
  if (Number.isNaN(date.getTime())) return '';
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(date.getUTCDate())}.${two(date.getUTCMonth() + 1)}.${String(date.getUTCFullYear()).padStart(4, '0')}`;
}
