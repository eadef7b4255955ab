// The DOCX documents as lists of paragraph descriptions, decided before the docx library
// builds anything: which of the book's own styles each paragraph takes, its text, the
// language of a chapter written in another language than the book, the bookmark a
// heading carries and the bookmark a contents entry leads to.
import { isSceneBreak, SCENE_BREAK_MARK, type ExportDocument, type ExportLanguage } from './document';
import { languageLocale } from './language';
import { contactLines, Manuscript, manuscriptWords, wordCountLine } from './manuscript';
import { xmlSafeText } from './xml-text';

export type DocxStyle =
  | 'Title'
  | 'Heading1'
  | 'Heading2'
  | 'BookAuthor'
  | 'ContentsHeading'
  | 'Contents0'
  | 'Contents1'
  | 'BodyFirst'
  | 'Body'
  | 'SceneBreak'
  | 'ManuscriptContact'
  | 'ManuscriptTitle'
  | 'ManuscriptByline'
  | 'ManuscriptEnd';

export interface DocxParagraphPlan {
  style: DocxStyle;
  text: string;
  /** The locale of a paragraph whose language is not the document's. */
  language?: string;
  /** The bookmark a heading carries, for the contents to lead to. */
  bookmark?: string;
  /** The bookmark a contents entry leads to, with its page number. */
  link?: string;
  /** Text set flush right on the same line, after a tab (the manuscript's word count). */
  right?: string;
}

export const DOCX_FONT = 'Times New Roman';

/** The book: a title page, the contents, parts on pages of their own, chapters on new pages. */
export function docxParagraphs(document: ExportDocument): DocxParagraphPlan[] {
  const out: DocxParagraphPlan[] = [];
  const bookmarkOf = new Map<number, string>();
  const headings = document.blocks.flatMap((block) => (block.type === 'heading' ? [block] : []));
  headings.forEach((_, i) => bookmarkOf.set(i, `heading_${i + 1}`));
  let tocWritten = false;
  let headingIndex = 0;
  let first = true;
  let chapterLanguage: ExportLanguage = document.language;
  const localeOf = (language: ExportLanguage) => (language === document.language ? {} : { language: languageLocale(language) });
  for (const block of document.blocks) {
    switch (block.type) {
      case 'title':
        out.push({ style: 'Title', text: xmlSafeText(block.text) });
        if (document.author !== '') out.push({ style: 'BookAuthor', text: xmlSafeText(document.author) });
        break;
      case 'toc': {
        if (tocWritten) break;
        tocWritten = true;
        out.push({ style: 'ContentsHeading', text: 'Contents' });
        // entries lead to the headings in order: every entry has its heading in a book document
        let next = 0;
        for (const entry of block.entries) {
          const at = headings.findIndex((heading, i) => i >= next && heading.text === entry.text && heading.role === entry.level);
          if (at >= 0) next = at + 1;
          out.push({ style: entry.depth === 0 ? 'Contents0' : 'Contents1', text: xmlSafeText(entry.text), ...(at >= 0 ? { link: bookmarkOf.get(at)! } : {}) });
        }
        break;
      }
      case 'heading':
        chapterLanguage = block.role === 'chapter' ? (block.language ?? document.language) : document.language;
        out.push({
          style: block.level === 1 ? 'Heading1' : 'Heading2',
          text: xmlSafeText(block.text),
          bookmark: bookmarkOf.get(headingIndex++)!,
          ...localeOf(chapterLanguage),
        });
        first = true;
        break;
      case 'paragraph':
        if (isSceneBreak(block.text)) {
          out.push({ style: 'SceneBreak', text: SCENE_BREAK_MARK });
          first = true;
          break;
        }
        out.push({ style: first ? 'BodyFirst' : 'Body', text: xmlSafeText(block.text), ...localeOf(chapterLanguage) });
        first = false;
        break;
      case 'txt_raw':
        break;
    }
  }
  return out;
}

/**
 * The manuscript: the title page's contact lines with the word count flush right, the
 * title and byline; then every chapter on a new page, indented double-spaced paragraphs,
 * "#" between scenes and "THE END". The running header is the section's.
 */
export function manuscriptParagraphs(document: ExportDocument): DocxParagraphPlan[] {
  const out: DocxParagraphPlan[] = [];
  const count = wordCountLine(manuscriptWords(document));
  const contact = contactLines(document);
  out.push({ style: 'ManuscriptContact', text: xmlSafeText(contact[0] ?? ''), right: count });
  for (const line of contact.slice(1)) out.push({ style: 'ManuscriptContact', text: xmlSafeText(line) });
  out.push({ style: 'ManuscriptTitle', text: xmlSafeText(document.title) });
  if (document.author !== '') out.push({ style: 'ManuscriptByline', text: xmlSafeText(`by ${document.author}`) });
  let chapterLanguage: ExportLanguage = document.language;
  const localeOf = (language: ExportLanguage) => (language === document.language ? {} : { language: languageLocale(language) });
  for (const block of document.blocks) {
    if (block.type === 'heading') {
      chapterLanguage = block.role === 'chapter' ? (block.language ?? document.language) : document.language;
      out.push({ style: block.role === 'part' ? 'Heading1' : 'Heading2', text: xmlSafeText(block.text), ...localeOf(chapterLanguage) });
    } else if (block.type === 'paragraph') {
      if (isSceneBreak(block.text)) out.push({ style: 'SceneBreak', text: Manuscript.sceneBreak });
      else out.push({ style: 'Body', text: xmlSafeText(block.text), ...localeOf(chapterLanguage) });
    }
  }
  out.push({ style: 'ManuscriptEnd', text: Manuscript.theEnd });
  return out;
}
