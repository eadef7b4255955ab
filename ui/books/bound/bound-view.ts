import { readPageMetrics } from '../../machine';
import { bookDisplayTitle, outlineChapters, outlineEntries, type OpenBook, type OutlineChapter } from '../../model';
import { el, replaceViewCleanup } from '../elements';
import type { SheetTextLoader } from '../sheet-text';
import { emptyBoundPage, fillBoundPage } from './bound-page';
import { fillPages, type PageFilling, type PageSlot } from './bound-filling';
import { cardMenuItem, EARLIER_VERSIONS, onCardMenuRequest, openCardMenu, type ExportFormat, type ManuscriptPaper } from '../cards';

export interface BoundViewCallbacks {
  onBoundSave(format: ExportFormat, manuscript?: ManuscriptPaper): unknown;
  onEarlierVersions(sheetIds: string[]): void;
}

/**
 * The "Save" button and its menu of formats. The program's save menus live with the
 * exports, which the book views may not reach: the screen is handed them.
 */
export interface BoundSaveMenu {
  addButton(container: HTMLElement, onSave: (format: ExportFormat, manuscript?: ManuscriptPaper) => unknown): void;
  close(): void;
}

export interface BoundView {
  /** Resolves when every page has its text (or was left out); a newer render stops the filling early. */
  readonly filled: Promise<void>;
  /** Stops reading pages and closes the save menu; the next render of the host does it too. */
  stop(): void;
}

function chapterAnchor(chapterId: string): string {
  return `bound-chapter-${chapterId}`;
}

function cover(open: OpenBook): HTMLElement {
  const panel = el('section', 'paper-panel bound-cover');
  panel.setAttribute('aria-label', 'Cover');
  panel.append(el('h1', 'bound-title', bookDisplayTitle(open.book)));
  const promise = (open.book.promise ?? '').trim();
  if (promise !== '') panel.append(el('p', 'bound-promise', promise));
  return panel;
}

function contents(open: OpenBook, scroller: HTMLElement): HTMLElement {
  const panel = el('nav', 'paper-panel bound-contents');
  panel.setAttribute('aria-label', 'Contents');
  panel.append(el('h2', 'bound-contents-heading', 'Contents'));
  const list = el('ol', 'bound-contents-list');
  for (const entry of outlineEntries(open)) {
    const item = el('li', `bound-contents-${entry.kind}`);
    if (entry.kind === 'part') item.textContent = entry.title;
    else if (entry.empty) item.append(el('span', 'bound-contents-empty', entry.title));
    else {
      const link = el('a', 'bound-contents-link', entry.title);
      link.href = `#${chapterAnchor(entry.id)}`;
      link.addEventListener('click', (event) => {
        event.preventDefault();
        const heading = scroller.querySelector<HTMLElement>(`[id="${CSS.escape(chapterAnchor(entry.id))}"]`);
        heading?.scrollIntoView({ block: 'start' });
      });
      item.append(link);
    }
    list.append(item);
  }
  panel.append(list);
  return panel;
}

/** A page's menu, from a secondary click or from the keyboard on the focused page: its earlier versions. */
function pageMenu(page: HTMLElement, onEarlierVersions: () => void): void {
  page.tabIndex = 0;
  page.setAttribute('aria-haspopup', 'menu');
  onCardMenuRequest(page, (place) => openCardMenu(place, 'Page', (menu) => menu.append(cardMenuItem(EARLIER_VERSIONS, onEarlierVersions))));
}

/** Headings and empty pages of the whole outline, in reading order. */
function layOutBody(body: HTMLElement, open: OpenBook, chapters: readonly OutlineChapter[], callbacks: BoundViewCallbacks): PageSlot[] {
  const metrics = readPageMetrics();
  const slots: PageSlot[] = [];
  let lastPart: string | null = null;
  for (const { part, chapter } of chapters) {
    if (part && part.id !== lastPart) body.append(el('h2', 'bound-part-heading', part.title));
    lastPart = part ? part.id : null;
    const heading = el('h3', 'bound-chapter-heading', chapter.title);
    heading.id = chapterAnchor(chapter.id);
    body.append(heading);
    for (const sheetId of open.order.byScene[chapter.id] ?? []) {
      const page = emptyBoundPage(sheetId, metrics);
      pageMenu(page, () => callbacks.onEarlierVersions([sheetId]));
      body.append(page);
      slots.push({ sheetId, element: page });
    }
  }
  return slots;
}

/** The book read as a bound volume: cover, contents, and every sheet of the outline as a page. */
export function renderBoundView(host: HTMLElement, open: OpenBook, load: SheetTextLoader, callbacks: BoundViewCallbacks, saveMenu: BoundSaveMenu): BoundView {
  saveMenu.close();
  const scroller = el('div', 'bound-view');
  const toolbar = el('div', 'bound-toolbar');
  saveMenu.addButton(toolbar, (format, manuscript) => callbacks.onBoundSave(format, manuscript));
  const volume = el('div', 'bound-volume');
  const body = el('div', 'bound-body');
  const chapters = outlineChapters(open);
  body.append(
    el(
      'p',
      'muted bound-note',
      chapters.length > 0 ? 'Loading text…' : 'No sheets in the outline yet — add them in Structure or from Unsorted.',
    ),
  );
  volume.append(cover(open), contents(open, scroller), body);
  scroller.append(toolbar, volume);
  host.replaceChildren(scroller);

  let filling: PageFilling | null = null;
  if (chapters.length > 0) {
    body.replaceChildren();
    const slots = layOutBody(body, open, chapters, callbacks);
    filling = fillPages(slots, {
      load,
      viewport: scroller,
      fill: (slot, text) => fillBoundPage(slot.element, text),
      drop: (slot) => slot.element.remove(),
    });
  }
  const stop = () => {
    filling?.stop();
    saveMenu.close();
  };
  replaceViewCleanup(host, stop);
  return { filled: filling?.done ?? Promise.resolve(), stop };
}
