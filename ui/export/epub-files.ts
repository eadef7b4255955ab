// The text of every file of an EPUB, from fixed templates: the same document always
// gives the same files, apart from the book identifier and the modification time. A
// book gets a title page, a file per part and per chapter (a chapter without text too,
// so that every contents entry leads somewhere), headings a level below their part,
// and a navigation list that nests chapters under their parts.
import { ExportMessages, isSceneBreak, SCENE_BREAK_MARK, type ExportDocument, type ExportLanguage } from './document';
import { escapeXml } from './xml-text';

export type EpubSectionKind = 'title' | 'part' | 'chapter';

export interface EpubChapter {
  id: string;
  kind: EpubSectionKind;
  title: string;
  /** 1 for the title page, a part and a chapter outside every part; 2 for a chapter inside a part. */
  level: 1 | 2;
  language: ExportLanguage;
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

export const TITLE_PAGE_LABEL = 'Title page';

export const EPUB_STYLES = [
  'body { margin: 0 5%; }',
  'h1, h2 { text-align: center; font-weight: normal; margin: 3em 0 2em; page-break-after: avoid; }',
  'h1.title { margin-top: 30%; font-size: 2em; }',
  'p { margin: 0; text-indent: 1.5em; }',
  'h1 + p, h2 + p, p.scene-break + p { text-indent: 0; }',
  'p.author { text-align: center; text-indent: 0; margin-top: 1.5em; font-size: 1.2em; }',
  'p.scene-break { text-align: center; text-indent: 0; margin: 1em 0; }',
].join('\n');

/** The title page, then each part and chapter as a section of its own, in reading order. */
export function epubChapters(document: ExportDocument): EpubChapter[] {
  if (document.scope !== 'book') {
    const paragraphs = document.blocks.flatMap((block) => (block.type === 'paragraph' ? [block.text] : []));
    const title = document.epubSingleChapterTitle ?? document.title;
    return [{ id: 'chapter-1', kind: 'chapter', title, level: 1, language: document.language, paragraphs }];
  }
  const sections: EpubChapter[] = [];
  let parts = 0;
  let chapters = 0;
  let current: EpubChapter | null = null;
  for (const block of document.blocks) {
    if (block.type === 'title') {
      sections.push({ id: 'title', kind: 'title', title: block.text, level: 1, language: document.language, paragraphs: [] });
    } else if (block.type === 'heading') {
      const part = block.role === 'part';
      current = {
        id: part ? `part-${++parts}` : `chapter-${++chapters}`,
        kind: part ? 'part' : 'chapter',
        title: block.text,
        level: block.level,
        language: block.language ?? document.language,
        paragraphs: [],
      };
      sections.push(current);
    } else if (block.type === 'paragraph') {
      if (!current) {
        current = { id: `chapter-${++chapters}`, kind: 'chapter', title: document.title, level: 1, language: document.language, paragraphs: [] };
        sections.push(current);
      }
      current.paragraphs.push(block.text);
    }
  }
  return sections;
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

const link = (section: EpubChapter, label = section.title) => `<a href="${section.id}.xhtml">${escapeXml(label)}</a>`;

/**
 * The navigation list: the title page, then each part with its chapters in a list of
 * their own, and the chapters outside every part at the parts' level.
 */
export function navItems(document: ExportDocument, sections: readonly EpubChapter[]): string[] {
  const items: string[] = [];
  let part: { head: string; chapters: string[] } | null = null;
  const closePart = () => {
    if (!part) return;
    items.push(part.chapters.length === 0 ? `<li>${part.head}</li>` : `<li>${part.head}\n<ol>\n${part.chapters.join('\n')}\n</ol>\n</li>`);
    part = null;
  };
  for (const section of sections) {
    if (section.kind === 'title') {
      items.push(`<li>${link(section, document.scope === 'book' ? TITLE_PAGE_LABEL : section.title)}</li>`);
    } else if (section.kind === 'part') {
      closePart();
      part = { head: link(section), chapters: [] };
    } else if (section.level === 2 && part) {
      part.chapters.push(`<li>${link(section)}</li>`);
    } else {
      closePart();
      items.push(`<li>${link(section)}</li>`);
    }
  }
  closePart();
  return items;
}

function htmlStart(language: ExportLanguage, withEpub: boolean): string {
  return `<html xmlns="${XHTML_NS}"${withEpub ? ` xmlns:epub="${OPS_NS}"` : ''} lang="${language}" xml:lang="${language}">`;
}

export function navXhtml(document: ExportDocument, items: readonly string[]): string {
  return lines(
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<!DOCTYPE html>',
    htmlStart(document.language, true),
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

function paragraphXhtml(text: string): string {
  return isSceneBreak(text) ? `<p class="scene-break">${SCENE_BREAK_MARK}</p>` : `<p>${escapeXml(text)}</p>`;
}

export function chapterXhtml(section: EpubChapter, document: ExportDocument): string {
  const title = escapeXml(section.title);
  const body =
    section.kind === 'title'
      ? [`<h1 class="title">${title}</h1>`, ...(document.author === '' ? [] : [`<p class="author">${escapeXml(document.author)}</p>`])]
      : [`<h${section.level}>${title}</h${section.level}>`, ...section.paragraphs.map(paragraphXhtml)];
  return lines(
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<!DOCTYPE html>',
    htmlStart(section.language, false),
    '<head>',
    `  <title>${title}</title>`,
    '  <link rel="stylesheet" type="text/css" href="style.css"/>',
    '</head>',
    '<body>',
    `  ${body.join('\n')}`,
    '</body>',
    '</html>',
  );
}

/** The time in the form the package's `dcterms:modified` requires: UTC to the second. */
export function epubTimestamp(time: Date): string {
  return `${time.toISOString().slice(0, 19)}Z`;
}

export function contentOpf(document: ExportDocument, sections: readonly EpubChapter[], uuid: string, modified: Date): string {
  const creator = document.author === '' ? [] : [`    <dc:creator>${escapeXml(document.author)}</dc:creator>`];
  return lines(
    '<?xml version="1.0" encoding="UTF-8"?>',
    `<package xmlns="${OPF_NS}" version="3.0" unique-identifier="book-id" xml:lang="${document.language}">`,
    `  <metadata xmlns:dc="${DC_NS}">`,
    `    <dc:identifier id="book-id">urn:uuid:${uuid}</dc:identifier>`,
    `    <dc:title>${escapeXml(document.title)}</dc:title>`,
    ...creator,
    `    <dc:language>${document.language}</dc:language>`,
    `    <meta property="dcterms:modified">${epubTimestamp(modified)}</meta>`,
    '  </metadata>',
    '  <manifest>',
    '    <item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>',
    '    <item id="style" href="style.css" media-type="text/css"/>',
    `    ${sections.map((c) => `<item id="${c.id}" href="${c.id}.xhtml" media-type="application/xhtml+xml"/>`).join('\n')}`,
    '  </manifest>',
    '  <spine>',
    `    ${sections.map((c) => `<itemref idref="${c.id}"/>`).join('\n')}`,
    '  </spine>',
    '</package>',
  );
}

/** Every entry of the container in order; throws when the document yields no chapter. */
export function epubEntries(document: ExportDocument, uuid: string, modified: Date): EpubEntry[] {
  const sections = epubChapters(document);
  if (!sections.some((section) => section.kind === 'chapter')) throw new Error(ExportMessages.epubNoChapter);
  return [
    { path: 'mimetype', text: 'application/epub+zip', stored: true },
    { path: 'META-INF/container.xml', text: containerXml(), stored: false },
    { path: 'OEBPS/nav.xhtml', text: navXhtml(document, navItems(document, sections)), stored: false },
    { path: 'OEBPS/style.css', text: EPUB_STYLES, stored: false },
    ...sections.map((section) => ({ path: `OEBPS/${section.id}.xhtml`, text: chapterXhtml(section, document), stored: false })),
    { path: 'OEBPS/content.opf', text: contentOpf(document, sections, uuid, modified), stored: false },
  ];
}
