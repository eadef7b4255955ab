// The box that asks where an imported text file should go: one of the books on the
// desk, or a new manuscript.
import { overlayActions, overlayBox, overlayButton, type OverlayLayer } from '../overlay';
import { el } from './dom';

export interface ImportChoice {
  id: string;
  label: string;
}

export interface ImportHandlers {
  /** The chosen book's id, or null for a new manuscript. */
  onChoose(bookId: string | null): void;
}

const NEW_MANUSCRIPT = '';

export function openImportOverlay(layer: OverlayLayer, books: readonly ImportChoice[], handlers: ImportHandlers): void {
  const heading = el('h2', 'ol-heading', 'Where should this text file go?');
  const box = overlayBox('ol-import', heading);
  const list = el('div', 'ol-choices');
  list.setAttribute('role', 'radiogroup');
  list.setAttribute('aria-label', 'Where should this text file go?');
  const name = 'ol-import-target';
  const option = (value: string, label: string, extra = '') => {
    const row = el('label', `ol-choice ${extra}`.trim());
    const radio = el('input', 'ol-choice__radio');
    radio.type = 'radio';
    radio.name = name;
    radio.value = value;
    row.append(radio, el('span', 'ol-choice__label', label));
    return { row, radio };
  };
  for (const book of books) list.append(option(book.id, book.label).row);
  // A new manuscript is what happens without a choice, so it is the one chosen at first.
  const fresh = option(NEW_MANUSCRIPT, 'New manuscript', 'ol-choice--new');
  fresh.radio.checked = true;
  list.append(fresh.row);

  const choose = overlayButton('Choose file…', 'primary', () => {
    const picked = list.querySelector<HTMLInputElement>('input:checked');
    const value = picked ? picked.value : NEW_MANUSCRIPT;
    layer.hide();
    handlers.onChoose(value === NEW_MANUSCRIPT ? null : value);
  });
  const cancel = overlayButton('Cancel', 'plain', () => layer.hide());
  box.append(heading, list, overlayActions(cancel, choose));
  layer.show(box);
  (list.querySelector<HTMLInputElement>('input:checked') ?? choose).focus();
}
