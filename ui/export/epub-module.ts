// The EPUB export module, loaded on the first EPUB export: the only place that pulls
// JSZip into the page.
import JSZip from 'jszip';
import type { ExportDocument } from './document';
import { epubEntries } from './epub-files';

export { default as JSZip } from 'jszip';

export async function renderEpub(document: ExportDocument): Promise<Uint8Array> {
  const entries = epubEntries(document, crypto.randomUUID(), new Date());
  const zip = new JSZip();
  for (const entry of entries) {
    zip.file(entry.path, entry.text, entry.stored ? { compression: 'STORE' } : {});
  }
  // The default level: the highest spent most of a long book's export time searching
  // repeated text, for a file a thirtieth smaller.
  return zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE', compressionOptions: { level: 6 } });
}
