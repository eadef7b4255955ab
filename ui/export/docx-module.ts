// The DOCX export module: the only place that pulls the docx library into the page.
export { Document, Packer, Paragraph, TextRun, HeadingLevel, AlignmentType, PageBreak } from 'docx';
