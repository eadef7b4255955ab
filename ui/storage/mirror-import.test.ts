import { describe, expect, it } from 'vitest';
import { mergeThreeWay, parseMirrorFile, stripFrontMatter } from './mirror-import';
import { sheetFileContent } from './mirror-format';
import { typedSheet } from './test-support/sample-book';

describe('reading mirror files back', () => {
  it.each([
    ['front matter', '---\na: 1\n---\n\n\nbody', 'body'],
    ['no closing line', '---\nopen ended\nbody', '---\nopen ended\nbody'],
    ['no front matter', 'plain\n---\nrule', 'plain\n---\nrule'],
    ['a byte-order mark and carriage returns', '\uFEFF---\r\na: 1\r\n---\r\n  indented', '  indented'],
  ])('stripFrontMatter with %s', (_label, text, expected) => {
    expect(stripFrontMatter(text)).toBe(expected);
  });

  it('parses a sheet file it wrote into the sheet id and its trimmed text', () => {
    const sheet = typedSheet('51111111-0000-4000-8000-000000000001', 'Line one\n  Line two');
    expect(parseMirrorFile(sheetFileContent(sheet))).toEqual({ id: sheet.id, body: 'Line one\n          Line two' });
  });

  it.each([
    ['the marker only', '<!-- clattern:sheet id="m-1" -->\n\ntext', 'm-1', 'text'],
    ['front matter only', '---\nclattern_id: f-1\n---\n\ntext', 'f-1', 'text'],
    ['a marker over front matter', '---\nclattern_id: f-1\n---\n<!--clattern:sheet id="m-1" -->\ntext', 'm-1', 'text'],
    ['a comment the writer typed stays', 'just text <!-- a note -->\nmore', null, 'just text <!-- a note -->\nmore'],
  ])('finds the id with %s', (_label, text, id, body) => {
    expect(parseMirrorFile(text)).toEqual({ id, body });
  });

  it.each([
    ['nobody changed', 'b', 'b', 'b', 'b'],
    ['both made the same change', 'b', 'x', 'x', 'x'],
    ['only the file changed', 'b', 'b', 'file', 'file'],
    ['only the app changed', 'b', 'app', 'b', 'app'],
    ['both changed differently', 'b', 'app', 'file', null],
  ])('mergeThreeWay when %s', (_label, base, app, file, merged) => {
    expect(mergeThreeWay(base, app, file)).toBe(merged);
  });
});
