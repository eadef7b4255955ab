import { describe, expect, it } from 'vitest';
import { previewLines } from './preview-lines';

describe('previewLines', () => {
  it.each([
    { text: '', preview: '' },
    { text: '   \n\n  \n', preview: '' },
    { text: 'one   \n\n  two\nthree\t\nfour\nfive', preview: 'one\n  two\nthree\nfour' },
    { text: 'dos\r\nlines\r\n', preview: 'dos\nlines' },
  ])('$text.length characters give $preview', ({ text, preview }) => {
    expect(previewLines(text)).toBe(preview);
  });
});
