import {
  bookStats,
  countOrderedSheets,
  titlePageHeading,
  workingDisplayTitle,
  type JournalEntry,
  type OpenBook,
} from '../../model';
import { el } from '../elements';
import { onCommittedChange } from '../elements';
import { formatPubDate, longDateAndTime, parsePubDate, shortDate, statNumber } from './date-forms';

export interface TitlePageCallbacks {
  onWorkingChange(text: string, at: number): void;
  onPubChange(title: string, date: number | null): void;
  onPromiseChange(text: string): void;
  onSpace(space: 'journal'): void;
}

const PREVIEW_ENTRIES = 2;

/** Newest first, whatever order the entries came in. */
export function latestEntries(entries: readonly JournalEntry[], count: number): JournalEntry[] {
  return [...entries].sort((a, b) => b.createdAt - a.createdAt).slice(0, count);
}

function startTime(book: OpenBook['book']): number {
  return book.workingNamedAt ?? book.spark?.writtenAt ?? book.createdAt;
}

function textField(className: string, value: string, placeholder: string): HTMLInputElement {
  const input = el('input', className);
  input.type = 'text';
  input.value = value;
  input.placeholder = placeholder;
  input.spellcheck = false;
  return input;
}

function labelled(label: string, field: HTMLElement, className: string): HTMLLabelElement {
  const wrap = el('label', className);
  wrap.append(el('span', 'title-field-label', label), field);
  return wrap;
}

function titleBlock(open: OpenBook, callbacks: TitlePageCallbacks): HTMLElement {
  const book = open.book;
  const block = el('section', 'paper-panel title-block');
  block.setAttribute('aria-label', 'Title');
  const started = el('p', 'title-started', `Started ${shortDate(startTime(book))}`);
  const heading = el('h1', 'title-heading', titlePageHeading(book));
  const tape = el('span', 'tape-label title-tape', 'working title');

  const working = textField('title-working', workingDisplayTitle(book), '');
  onCommittedChange(working, (text) => {
    callbacks.onWorkingChange(text, Date.now());
    // the record is the controller's; show what it now says
    heading.textContent = titlePageHeading(open.book);
    started.textContent = `Started ${shortDate(startTime(open.book))}`;
  });

  const pubTitle = textField('title-pub', book.pubTitle ?? '', '________________');
  const pubDate = textField('title-pub-date', formatPubDate(book.pubDate), '__.__.____');
  pubDate.inputMode = 'numeric';
  pubDate.maxLength = 10;
  pubDate.setAttribute('aria-label', 'Publication date');
  const reportPub = () => callbacks.onPubChange(pubTitle.value, parsePubDate(pubDate.value));
  onCommittedChange(pubTitle, reportPub);
  onCommittedChange(pubDate, reportPub);

  const promise = el('textarea', 'title-promise');
  promise.rows = 4;
  promise.value = book.promise ?? '';
  promise.placeholder = 'Why this book…';
  promise.setAttribute('aria-label', 'Private promise');
  onCommittedChange(promise, (text) => callbacks.onPromiseChange(text));

  const pubRow = el('div', 'title-pub-row');
  pubRow.append(labelled('For publication', pubTitle, 'title-field title-field-wide'), labelled('Date', pubDate, 'title-field title-field-date'));

  block.append(
    started,
    heading,
    tape,
    labelled('Working', working, 'title-field'),
    pubRow,
    el('h2', 'title-subheading', 'Private promise'),
    promise,
  );
  return block;
}

function statisticsCard(open: OpenBook): HTMLElement {
  const stats = bookStats(open.book, open.entry.lastOpened, countOrderedSheets(open.order));
  const card = el('section', 'paper-panel title-stats');
  card.setAttribute('aria-label', 'Statistics');
  card.append(el('h2', 'title-stats-heading', 'Statistics'));
  const list = el('dl', 'title-stats-list');
  const row = (term: string, value: HTMLElement | string) => {
    const line = el('div', 'title-stats-row');
    const dd = el('dd');
    dd.append(value);
    line.append(el('dt', undefined, term), dd);
    list.append(line);
  };
  row('Started', longDateAndTime(stats.startedAt));
  row('Last session', longDateAndTime(stats.lastSessionAt));
  row('Pages', String(stats.pageCount));
  row('Author pages', statNumber(stats.authorPages, 2));
  row('Size', `${statNumber(stats.charCount, 0)} chars, ${statNumber(stats.authorSheets, 2)} shts`);
  row('Status', el('span', 'stamp title-status', stats.statusLabel));
  card.append(list);
  return card;
}

function journalPreview(open: OpenBook, callbacks: TitlePageCallbacks): HTMLElement {
  const panel = el('section', 'paper-panel title-journal');
  panel.tabIndex = 0;
  panel.setAttribute('role', 'button');
  panel.setAttribute('aria-label', 'Journal');
  panel.append(el('h2', 'title-journal-heading', 'Journal'));
  const entries = latestEntries(open.journal.entries, PREVIEW_ENTRIES);
  if (entries.length === 0) panel.append(el('p', 'muted title-journal-empty', 'No entries yet.'));
  const cards = el('div', 'title-journal-cards');
  for (const entry of entries) {
    const card = el('article', 'title-journal-card');
    card.append(el('p', 'title-journal-text', entry.text), el('span', 'stamp stamp-violet', longDateAndTime(entry.createdAt)));
    cards.append(card);
  }
  if (entries.length > 0) panel.append(cards);
  panel.addEventListener('click', () => callbacks.onSpace('journal'));
  panel.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.target !== panel) return;
    event.preventDefault();
    callbacks.onSpace('journal');
  });
  return panel;
}

/** The title page: the book's names, its promise, its figures and the latest of its journal. */
export function renderTitlePage(host: HTMLElement, open: OpenBook, callbacks: TitlePageCallbacks): void {
  const page = el('div', 'title-page');
  const top = el('div', 'title-page-top');
  top.append(titleBlock(open, callbacks), statisticsCard(open));
  page.append(top, el('hr', 'title-rule'), journalPreview(open, callbacks));
  host.replaceChildren(page);
}
