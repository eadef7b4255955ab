import type { JournalEntry, OpenBook } from '../../model';
import { el, replaceViewCleanup, roundAddButton } from '../elements';
import { journalStampText } from './date-forms';

export interface JournalCallbacks {
  onJournalAdd(): void;
  onJournalUpdate(entryId: string, text: string): void;
  onJournalDelete(entryId: string): void;
}

function journalCard(entry: JournalEntry, callbacks: JournalCallbacks): { card: HTMLElement; text: HTMLTextAreaElement } {
  const card = el('article', 'paper-panel journal-card');
  card.dataset.entryId = entry.id;
  const stamp = el('span', 'stamp stamp-violet journal-stamp', journalStampText(entry.createdAt));
  const text = el('textarea', 'journal-text');
  text.rows = 3;
  text.value = entry.text;
  text.placeholder = 'A note on the process, the state…';
  text.setAttribute('aria-label', `Journal entry of ${stamp.textContent}`);
  // An entry is deleted once; its change and its loss of focus may both find it empty.
  let gone = false;
  let committed = entry.text;
  const remove = () => {
    if (gone) return;
    gone = true;
    callbacks.onJournalDelete(entry.id);
  };
  text.addEventListener('change', () => {
    const trimmed = text.value.trim();
    if (trimmed === '') return remove();
    if (trimmed === committed) return;
    committed = trimmed;
    callbacks.onJournalUpdate(entry.id, trimmed);
  });
  text.addEventListener('blur', () => {
    if (text.value.trim() === '') remove();
  });
  card.append(stamp, text);
  return { card, text };
}

/** The journal: dated notes on the book and the writing, newest on top. */
export function renderJournal(host: HTMLElement, open: OpenBook, callbacks: JournalCallbacks): () => void {
  const space = el('div', 'journal-space');
  const view = el('div', 'journal-view');
  const column = el('div', 'journal-column');
  column.setAttribute('aria-label', 'Journal');
  const areas: HTMLTextAreaElement[] = [];
  if (open.journal.entries.length === 0) column.append(el('p', 'muted journal-empty', 'No entries yet. Press +.'));
  for (const entry of open.journal.entries) {
    const { card, text } = journalCard(entry, callbacks);
    column.append(card);
    areas.push(text);
  }
  view.append(column);
  space.append(view, roundAddButton('New entry', () => callbacks.onJournalAdd()));
  host.replaceChildren(space);

  const first = areas[0];
  let frame = 0;
  if (first && first.value.trim() === '') {
    frame = requestAnimationFrame(() => {
      if (first.isConnected) first.focus();
    });
  }
  const cleanup = () => cancelAnimationFrame(frame);
  replaceViewCleanup(host, cleanup);
  return cleanup;
}
