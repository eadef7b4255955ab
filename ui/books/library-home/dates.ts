// Dates on the library home, in English whatever the machine's locale. The strings are
// put together from the formatter's parts, because the whole-string forms differ between
// ICU versions (a narrow no-break space before AM, "at" between date and time).

function parts(ms: number, options: Intl.DateTimeFormatOptions, timeZone?: string): Record<string, string> {
  const format = new Intl.DateTimeFormat('en-US', timeZone ? { ...options, timeZone } : options);
  const found: Record<string, string> = {};
  for (const part of format.formatToParts(ms)) found[part.type] = part.value;
  return found;
}

/** Abbreviated month and day, as on the continue card's stamp: "Dec 14". */
export function stampDate(ms: number, timeZone?: string): string {
  const p = parts(ms, { month: 'short', day: 'numeric' }, timeZone);
  return `${p.month} ${p.day}`;
}

/** A folder's second caption line: "Dec 14, 09:05 AM", local time. */
export function captionDateTime(ms: number, timeZone?: string): string {
  const p = parts(ms, { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit', hour12: true }, timeZone);
  const period = (p.dayPeriod ?? '').toUpperCase();
  return `${p.month} ${p.day}, ${p.hour}:${p.minute} ${period}`;
}
