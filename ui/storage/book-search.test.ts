import { describe, expect, it } from 'vitest';
import { snippetAround } from './book-search';

const filler = 'The tide came in over the flats and the gulls rose as one, crying. ';

describe('a search snippet', () => {
  it.each([
    { label: 'a match among the first characters keeps the start', text: `${filler}${filler}`, query: 'gulls', snippet: `${filler}${filler}`.slice(0, 80) },
    { label: 'a match far in shows from the start of a word shortly before it', text: `${filler}${filler}${filler}The lighthouse keeper slept.`, query: 'lighthouse', snippet: '\u2026as one, crying. The lighthouse keeper slept.' },
    { label: 'a match on a later line runs the lines together', text: `${filler}\n${filler}\nthe lantern\nwent out at nine`, query: 'lantern', snippet: '\u2026as one, crying. the lantern went out at nine' },
    { label: 'a match at the very end is in the snippet', text: `${'x'.repeat(200)}needle`, query: 'needle', snippet: `\u2026${'x'.repeat(24)}needle` },
  ])('$label', ({ text, query, snippet }) => {
    const shown = snippetAround(text, query);
    expect(shown).toBe(snippet);
    expect(shown.length).toBeLessThanOrEqual(80);
    expect(shown.toLowerCase()).toContain(query);
  });
});
