// The plain-text and Markdown writers: lines joined by line feeds, ending in exactly
// one, UTF-8 without a byte-order mark.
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
  for (const entry of firstToc(blocks) ?? []) lines.push(entry.text);
  lines.push('');
  for (const block of blocks) {
    if (block.type === 'heading' || block.type === 'paragraph') lines.push(block.text, '');
  }
  return finish(lines);
}

export function writeMarkdown(document: ExportDocument): Uint8Array {
  const lines: string[] = [];
  let tocWritten = false;
  for (const block of document.blocks) {
    switch (block.type) {
      case 'title':
        lines.push(`# ${block.text}`, '');
        break;
      case 'toc':
        if (tocWritten) break;
        tocWritten = true;
        for (const entry of block.entries) lines.push(entry.text);
        lines.push('');
        break;
      case 'heading':
        lines.push(`${block.level === 1 ? '#' : '##'} ${block.text}`, '');
        break;
      case 'paragraph':
        lines.push(block.text, '');
        break;
      case 'txt_raw':
        break;
    }
  }
  return finish(lines);
}
