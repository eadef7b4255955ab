// Turning an export document into the bytes of a format. Plain text and Markdown are
// written here; PDF, DOCX and EPUB come from their own modules, fetched the first time
// the writer exports in that format.
import type { ExportDocument, ExportFormat } from './document';
import { writeMarkdown, writeTxt } from './text-writers';

export type WriterModuleName = 'export-pdf' | 'export-docx' | 'export-epub';

/** Loads a writer module once (the page's module loader, or a test's import). */
export type LoadWriterModule = (name: WriterModuleName) => Promise<unknown>;

type Render = (document: ExportDocument) => Promise<Uint8Array>;

const MODULES: Record<'pdf' | 'docx' | 'epub', { name: WriterModuleName; render: string }> = {
  pdf: { name: 'export-pdf', render: 'renderPdf' },
  docx: { name: 'export-docx', render: 'renderDocx' },
  epub: { name: 'export-epub', render: 'renderEpub' },
};

export async function renderExport(document: ExportDocument, format: ExportFormat, load: LoadWriterModule): Promise<Uint8Array> {
  if (format === 'txt') return writeTxt(document);
  if (format === 'md') return writeMarkdown(document);
  const { name, render } = MODULES[format];
  const module = (await load(name)) as Record<string, unknown>;
  const writer = module[render];
  if (typeof writer !== 'function') throw new Error(`The ${format.toUpperCase()} writer did not load.`);
  return (writer as Render)(document);
}
