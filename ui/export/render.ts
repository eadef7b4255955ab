// Turning an export document into the bytes of a format. Plain text and Markdown are
// written here; PDF, DOCX and EPUB come from their own modules, fetched the first time
// the writer exports in that format.
import type { ExportDocument, ExportFormat, ManuscriptPaper } from './document';
import { writeMarkdown, writeTxt } from './text-writers';

export type WriterModuleName = 'export-pdf' | 'export-docx' | 'export-epub';

/** Loads a writer module once (the page's module loader, or a test's import). */
export type LoadWriterModule = (name: WriterModuleName) => Promise<unknown>;

type Render = (document: ExportDocument, paper?: ManuscriptPaper) => Promise<Uint8Array>;

const MODULES: Record<'pdf' | 'docx' | 'epub', { name: WriterModuleName; render: string; manuscript?: string }> = {
  pdf: { name: 'export-pdf', render: 'renderPdf', manuscript: 'renderManuscriptPdf' },
  docx: { name: 'export-docx', render: 'renderDocx', manuscript: 'renderManuscriptDocx' },
  epub: { name: 'export-epub', render: 'renderEpub' },
};

/** The formats a book can also be saved in as a standard manuscript. */
export function hasManuscriptForm(format: ExportFormat): boolean {
  return MODULES[format as keyof typeof MODULES]?.manuscript !== undefined;
}

/** The document in a format; with a paper, as a standard manuscript on that paper (PDF and DOCX only). */
export async function renderExport(document: ExportDocument, format: ExportFormat, load: LoadWriterModule, manuscript?: ManuscriptPaper): Promise<Uint8Array> {
  if (format === 'txt') return writeTxt(document);
  if (format === 'md') return writeMarkdown(document);
  const { name, render, manuscript: manuscriptRender } = MODULES[format];
  const module = (await load(name)) as Record<string, unknown>;
  const writer = module[manuscript && manuscriptRender ? manuscriptRender : render];
  if (typeof writer !== 'function') throw new Error(`The ${format.toUpperCase()} writer did not load.`);
  return manuscript && manuscriptRender ? (writer as Render)(document, manuscript) : (writer as Render)(document);
}
