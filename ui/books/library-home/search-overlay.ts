// Searching every book. Each change of the field starts a search; a search's hits are
// shown only if no later search has shown its hits already, so a slow early search can
// never cover up what the writer is typing now.
import type { SearchHit } from '../../storage';
import { overlayBox, type OverlayLayer } from '../overlay';
import { el } from './dom';

export interface SearchHandlers {
  search(query: string): Promise<SearchHit[]>;
  onHit(hit: SearchHit): void;
}

function hitButton(hit: SearchHit, open: () => void): HTMLLIElement {
  const item = el('li', 'ol-hit');
  const button = el('button', `ol-hit__button ol-hit--${hit.kind}`);
  button.type = 'button';
  const where = el('span', 'ol-hit__where');
  where.append(el('span', 'ol-hit__label', hit.label), ' · ', el('span', 'ol-hit__snippet', hit.snippet));
  button.append(el('b', 'ol-hit__book', hit.bookTitle), ' ', where);
  button.addEventListener('click', open);
  item.append(button);
  return item;
}

export function openSearchOverlay(layer: OverlayLayer, handlers: SearchHandlers): void {
  const box = overlayBox('ol-search');
  box.setAttribute('aria-label', 'Search');
  const field = el('input', 'ol-field ol-search__field');
  field.type = 'search';
  field.autocomplete = 'off';
  field.spellcheck = false;
  field.placeholder = 'Find a spark, note, scene, or text…';
  field.setAttribute('aria-label', 'Search all books');
  const results = el('ul', 'ol-hits');
  results.setAttribute('aria-live', 'polite');
  box.append(field, results);

  let started = 0;
  let shown = 0;

  const showHits = (hits: readonly SearchHit[]) => {
    results.replaceChildren(
      ...hits.map((hit) =>
        hitButton(hit, () => {
          layer.hide();
          handlers.onHit(hit);
        }),
      ),
    );
  };

  const run = () => {
    const query = field.value;
    const ticket = ++started;
    if (query.trim() === '') {
      shown = ticket;
      showHits([]);
      return;
    }
    handlers.search(query).then(
      (hits) => {
        if (ticket < shown) return;
        shown = ticket;
        showHits(hits);
      },
      (error: unknown) => {
        if (ticket < shown) return;
        shown = ticket;
        results.replaceChildren(el('li', 'ol-hits__failed', `Could not search: ${error instanceof Error ? error.message : String(error)}`));
      },
    );
  };
  field.addEventListener('input', run);

  // Up and down walk between the field and the hits; Enter in the field takes the first hit.
  box.addEventListener('keydown', (event) => {
    const buttons = [...results.querySelectorAll<HTMLButtonElement>('.ol-hit__button')];
    const at = buttons.indexOf(box.ownerDocument.activeElement as HTMLButtonElement);
    if (event.key === 'ArrowDown' && buttons.length > 0) {
      event.preventDefault();
      buttons[Math.min(at + 1, buttons.length - 1)]!.focus();
    } else if (event.key === 'ArrowUp' && at >= 0) {
      event.preventDefault();
      (at === 0 ? field : buttons[at - 1]!).focus();
    } else if (event.key === 'Enter' && event.target === field && buttons.length > 0) {
      event.preventDefault();
      buttons[0]!.click();
    }
  });

  layer.show(box, { dismissOnBackdrop: true });
  field.focus();
}
