// The text of every file of an EPUB, from fixed templates: the same document always
// gives the same files, apart from the book identifier and the modification time.
import { ExportMessages, type ExportDocument } from './document';
import { escapeXml } from './xml-text';

export interface EpubChapter {
  id: string;
  title: string;
  paragraphs: string[];
}

export interface EpubEntry {
  path: string;
  text: string;
  /** Written without compression (the mimetype entry). */
  stored: boolean;
}

const XHTML_NS = 'http://www.w3.org/1999/xhtml';
const OPS_NS = 'http://www.idpf.org/2007/ops';
const OPF_NS = 'http://www.idpf.org/2007/opf';
const DC_NS = 'http://purl.org/dc/elements/1.1/';

export function epubChapters(document: ExportDocument): EpubChapter[] {
  if (document.scope !== 'book') {
    const paragraphs = document.blocks.flatMap((block) => (block.type === 'paragraph' ? [block.text] : []));
    return [{ id: 'chapter-1', title: document.epubSingleChapterTitle ?? document.title, paragraphs }];
  }
  const chapters: EpubChapter[] = [];
  let title = '';
  let paragraphs: string[] = [];
  const close = () => {
    if (title !== '') chapters.push({ id: `chapter-${chapters.length + 1}`, title, paragraphs });
    paragraphs = [];
  };
  for (const block of document.blocks) {
    if (block.type === 'heading' && block.level === 2) {
      close();
      title = block.text;
    } else if (block.type === 'paragraph') {
      if (title === '') title = document.title;
      paragraphs.push(block.text);
    }
  }
  close();
  return chapters;
}

function lines(...rows: string[]): string {
  return rows.join('\n');
}

export function containerXml(): string {
  return lines(
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">',
    '  <rootfiles>',
    '    <rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>',
    '  </rootfiles>',
    '</container>',
  );
}

/**
 * The navigation list. Every item of an EPUB navigation list must lead to a chapter
 * file, so a part links to the file of its first chapter that has text, and an entry
 * with no text anywhere behind it (a chapter without sheets, a part of such chapters)
 * is left out rather than written as a link to nowhere.
 */
export function navItems(document: ExportDocument, chapters: readonly EpubChapter[]): string[] {
  const toc = document.blocks.find((block) => block.type === 'toc');
  if (document.scope === 'book' && toc && toc.entries.length > 0) {
    const fileOf = (text: string) => chapters.find((chapter) => chapter.title === text)?.id ?? null;
    const items: string[] = [];
    toc.entries.forEach((entry, i) => {
      let target: string | null = null;
      if (entry.level === 'chapter') {
        target = fileOf(entry.text);
      } else {
        for (let j = i + 1; j < toc.entries.length && toc.entries[j]!.level === 'chapter' && target === null; j++) {
          target = fileOf(toc.entries[j]!.text);
        }
      }
      if (target === null) return;
      const kind = entry.level === 'part' ? ' class="part"' : '';
      items.push(`<li${kind}><a href="${target}.xhtml">${escapeXml(entry.text)}</a></li>`);
    });
    if (items.length > 0) return items;
  }
  return chapters.map((chapter, i) => `<li><a href="chapter-${i + 1}.xhtml">${escapeXml(chapter.title)}</a></li>`);
}

export function navXhtml(items: readonly string[]): string {
  return lines(
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<!DOCTYPE html>',
    `<html xmlns="${XHTML_NS}" xmlns:epub="${OPS_NS}">`,
    '<head><title>Contents</title></head>',
    '<body>',
    '  <nav epub:type="toc" id="toc">',
    '    <h1>Contents</h1>',
    '    <ol>',
    `      ${items.join('\n')}`,
    '    </ol>',
    '  </nav>',
    '</body>',
    '</html>',
  );
}

export function chapterXhtml(chapter: EpubChapter): string {
  const title = escapeXml(chapter.title);
  return lines(
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<!DOCTYPE html>',
    `<html xmlns="${XHTML_NS}">`,
    '<head>',
    `  <title>${title}</title>`,
    '</head>',
    '<body>',
    `  <h1>${title}</h1>`,
    `  ${chapter.paragraphs.map((text) => `<p>${escapeXml(text)}</p>`).join('\n')}`,
    '</body>',
    '</html>',
  );
}

/** The time in the form the package's `dcterms:modified` requires: UTC to the second. */
export function epubTimestamp(time: Date): string {
  return `${time.toISOString().slice(0, 19)}Z`;
}

export function contentOpf(document: ExportDocument, chapters: readonly EpubChapter[], uuid: string, modified: Date): string {
  return lines(
    '<?xml version="1.0" encoding="UTF-8"?>',
    `<package xmlns="${OPF_NS}" version="3.0" unique-identifier="book-id">`,
    `  <metadata xmlns:dc="${DC_NS}">`,
    `    <dc:identifier id="book-id">urn:uuid:${uuid}</dc:identifier>`,
    `    <dc:title>${escapeXml(document.title)}</dc:title>`,
    `    <dc:language>${document.language}</dc:language>`,
    `    <meta property="dcterms:modified">${epubTimestamp(modified)}</meta>`,
    '  </metadata>',
    '  <manifest>',
    '    <item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>',
    `    ${chapters.map((c) => `<item id="${c.id}" href="${c.id}.xhtml" media-type="application/xhtml+xml"/>`).join('\n')}`,
    '  </manifest>',
    '  <spine>',
    `    ${chapters.map((c) => `<itemref idref="${c.id}"/>`).join('\n')}`,
    '  </spine>',
    '</package>',
  );
}

/** Every entry of the container in order; throws when the document yields no chapter. */
export function epubEntries(document: ExportDocument, uuid: string, modified: Date): EpubEntry[] {
  const chapters = epubChapters(document);
  if (chapters.length === 0) throw new Error(ExportMessages.epubNoChapter);
  return [
    { path: 'mimetype', text: 'application/epub+zip', stored: true },
    { path: 'META-INF/container.xml', text: containerXml(), stored: false },
    { path: 'OEBPS/nav.xhtml', text: navXhtml(navItems(document, chapters)), stored: false },
    ...chapters.map((chapter) => ({ path: `OEBPS/${chapter.id}.xhtml`, text: chapterXhtml(chapter), stored: false })),
    { path: 'OEBPS/content.opf', text: contentOpf(document, chapters, uuid, modified), stored: false },
  ];
}
