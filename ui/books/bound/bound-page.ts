import type { PageMetrics } from '../../machine';
import { el } from '../elements';

/**
 * An empty leaf of the bound book holding a page as large as a sheet on the machine,
 * waiting for its text. Pages take their size before their text so that the book can
 * be laid out, and scrolled, long before every sheet is read. The leaf carries the
 * page number, which must count outside the page's own containment.
 */
export function emptyBoundPage(sheetId: string, metrics: PageMetrics): HTMLElement {
  const leaf = el('div', 'bound-leaf is-waiting');
  leaf.dataset.sheetId = sheetId;
  leaf.style.setProperty('--page-w', `${metrics.w}px`);
  leaf.style.setProperty('--page-h', `${metrics.h}px`);
  leaf.style.setProperty('--page-char', `${metrics.charWidth}px`);
  leaf.style.setProperty('--page-line', `${metrics.lineHeight}px`);
  leaf.append(el('article', 'bound-page'));
  return leaf;
}

/** Puts the sheet's text on its page, every line and blank as typed. */
export function fillBoundPage(leaf: HTMLElement, text: string): void {
  const body = el('div', 'bound-page-text', text);
  if (text.trim() === '') body.classList.add('is-blank');
  leaf.querySelector('.bound-page')?.replaceChildren(body);
  leaf.classList.remove('is-waiting');
}
