// The DOCX document as a list of paragraph descriptions, decided before the docx
// library builds anything: which style, which text, which run and spacing each block gets.
import type { ExportDocument } from './document';
import { xmlSafeText } from './xml-text';

export type DocxStyle = 'Title' | 'Heading1' | 'Heading2';

export interface DocxRun {
  text: string;
  /** Half-points; absent for the run of the empty closing paragraph. */
  size?: number;
  bold?: boolean;
}

export interface DocxSpacing {
  before?: number;
  after?: number;
  line?: number;
}

export interface DocxParagraphPlan {
  style?: DocxStyle;
  run: DocxRun;
  spacing?: DocxSpacing;
}

export const DOCX_FONT = 'Times New Roman';

export function docxParagraphs(document: ExportDocument): DocxParagraphPlan[] {
  const out: DocxParagraphPlan[] = [];
  let tocWritten = false;
  for (const block of document.blocks) {
    switch (block.type) {
      case 'title':
        out.push({ style: 'Title', run: { text: xmlSafeText(block.text), size: 28 }, spacing: { line: 360, after: 200 } });
        break;
      case 'toc':
        if (tocWritten) break;
        tocWritten = true;
        out.push({ run: { text: 'Contents', size: 24, bold: true }, spacing: { after: 120 } });
        for (const entry of block.entries) {
          const indent = entry.level === 'part' ? '  ' : '    ';
          out.push({ run: { text: indent + xmlSafeText(entry.text), size: 24 } });
        }
        out.push({ run: { text: '' }, spacing: { after: 120 } });
        break;
      case 'heading':
        out.push({
          style: block.level === 1 ? 'Heading1' : 'Heading2',
          run: { text: xmlSafeText(block.text), size: block.level === 1 ? 26 : 24, bold: true },
          spacing: { before: 200, after: 120, line: 360 },
        });
        break;
      case 'paragraph':
        out.push({ run: { text: xmlSafeText(block.text), size: 24 }, spacing: { line: 360, after: 120 } });
        break;
      case 'txt_raw':
        break;
    }
  }
  return out;
}
