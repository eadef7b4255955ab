// The DOCX export module, loaded on the first DOCX export: the only place that pulls
// the docx library into the page.
import { Document, HeadingLevel, Packer, Paragraph, TextRun } from 'docx';
import type { ExportDocument } from './document';
import { DOCX_FONT, docxParagraphs, type DocxParagraphPlan, type DocxStyle } from './docx-paragraphs';

export { Document, Packer, Paragraph, TextRun, HeadingLevel, AlignmentType, PageBreak } from 'docx';

const HEADINGS: Record<DocxStyle, (typeof HeadingLevel)[keyof typeof HeadingLevel]> = {
  Title: HeadingLevel.TITLE,
  Heading1: HeadingLevel.HEADING_1,
  Heading2: HeadingLevel.HEADING_2,
};

function paragraphOf(plan: DocxParagraphPlan): Paragraph {
  const { run } = plan;
  const sized = run.size === undefined ? {} : { font: DOCX_FONT, size: run.size, sizeComplexScript: run.size };
  return new Paragraph({
    ...(plan.style ? { heading: HEADINGS[plan.style] } : {}),
    ...(plan.spacing ? { spacing: plan.spacing } : {}),
    children: [new TextRun({ text: run.text, ...sized, ...(run.bold ? { bold: true } : {}) })],
  });
}

export async function renderDocx(document: ExportDocument): Promise<Uint8Array> {
  const doc = new Document({ sections: [{ children: docxParagraphs(document).map(paragraphOf) }] });
  if (typeof Blob !== 'undefined') return new Uint8Array(await (await Packer.toBlob(doc)).arrayBuffer());
  return new Uint8Array(await Packer.toBuffer(doc));
}
