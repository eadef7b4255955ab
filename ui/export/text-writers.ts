// The plain-text and Markdown writers: lines joined by line feeds, ending in exactly
// one, UTF-8 without a byte-order mark. A chapter inside a part is listed indented under
// it in the contents, a chapter outside every part is not; Markdown writes the contents
// as a list, and escapes every character a renderer would read as markup.
import type { ExportBlock, ExportDocument, TocEntry } from './document';

function finish(lines: string[]): Uint8Array {
  let text = lines.join('\n');
  let end = text.length;
  while (end > 0 && text.charCodeAt(end - 1) === 10) end--;
  text = `${text.slice(0, end)}\n`;
  return new TextEncoder().encode(text);
}

function firstToc(blocks: readonly ExportBlock[]): TocEntry[] | null {
  const toc = blocks.find((block) => block.type === 'toc');
  return toc ? toc.entries : null;
}

function paragraphs(blocks: readonly ExportBlock[]): string[] {
  return blocks.flatMap((block) => (block.type === 'paragraph' ? [block.text] : []));
}

export function writeTxt(document: ExportDocument): Uint8Array {
  const { blocks } = document;
  if (document.scope === 'sheet') {
    const raw = blocks.find((block) => block.type === 'txt_raw');
    return finish(raw ? [raw.text] : paragraphs(blocks));
  }
  if (document.scope === 'note') return finish(paragraphs(blocks));
  const lines: string[] = [];
  const title = blocks.find((block) => block.type === 'title');
  lines.push(title ? title.text : document.title, '');
  if (document.author !== '') lines.push(document.author, '');
  for (const entry of firstToc(blocks) ?? []) lines.push(`${'  '.repeat(entry.depth)}${entry.text}`);
  lines.push('');
  for (const block of blocks) {
    if (block.type === 'heading' || block.type === 'paragraph') lines.push(block.text, '');
  }
  return finish(lines);
}

// Markup a renderer reads anywhere in a line: emphasis, code, links, raw HTML and
// autolinks, strikethrough, the escape itself, and an ampersand that would start an entity.
const INLINE_MARKUP = /[\\`*_[\]<>~]|&(?=#?\w+;)/g;
// Markup a renderer reads only at the start of a line: headings, quotes, list items,
// thematic breaks and setext underlines, tables.
const LINE_START_MARKUP = /^([#>+=|-])/;
const ORDERED_ITEM = /^(\d{1,9})([.)])/;

/** Text that a Markdown renderer shows as it is, every character of it. */
export function escapeMarkdown(text: string): string {
  return text.replace(INLINE_MARKUP, (mark) => `\\${mark}`).replace(LINE_START_MARKUP, '\\$1').replace(ORDERED_ITEM, '$1\\$2');
}

export function writeMarkdown(document: ExportDocument): Uint8Array {
  const lines: string[] = [];
  let tocWritten = false;
  for (const block of document.blocks) {
    switch (block.type) {
      case 'title':
        lines.push(`# ${escapeMarkdown(block.text)}`, '');
        if (document.author !== '') lines.push(escapeMarkdown(document.author), '');
        break;
      case 'toc':
        if (tocWritten) break;
        tocWritten = true;
        for (const entry of block.entries) lines.push(`${'  '.repeat(entry.depth)}- ${escapeMarkdown(entry.text)}`);
        lines.push('');
        break;
      case 'heading':
        lines.push(`${block.level === 1 ? '#' : '##'} ${escapeMarkdown(block.text)}`, '');
        break;
      case 'paragraph':
        lines.push(escapeMarkdown(block.text), '');
        break;
      case 'txt_raw':
        break;
    }
  }
  return finish(lines);
}
