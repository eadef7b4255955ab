// The card for the book last worked on: a sheet held by a clip, with a dated stamp.
import type { ContinueCard } from './cards';
import { stampDate } from './dates';
import { el, svgNode, textButton } from './dom';

const CLIP_WIRE = 'M9 22V60a5 5 0 0 0 10 0V12a8 8 0 0 0-16 0v52a11 11 0 0 0 22 0V26';

/** A steel paper clip: the wire, and a thin line of light along it. */
function paperClip(): SVGSVGElement {
  const svg = svgNode('svg', { viewBox: '0 0 28 76', class: 'lib-continue__clip', 'aria-hidden': 'true' });
  svg.append(svgNode('path', { d: CLIP_WIRE, class: 'lib-continue__wire' }), svgNode('path', { d: CLIP_WIRE, class: 'lib-continue__shine' }));
  return svg;
}

export function continueCardElement(card: ContinueCard, onContinue: () => void): HTMLElement {
  const section = el('section', 'lib-continue');
  const heading = el('h2', 'lib-continue__heading', 'Continue typing');
  heading.id = 'lib-continue-heading';
  section.setAttribute('aria-labelledby', heading.id);
  const text = el('div', 'lib-continue__text');
  const title = el('p', 'lib-continue__title', card.title);
  if (card.title.trim() === '') {
    // neither title nor spark: the card must still read as a book, not as a gap
    title.textContent = 'Untitled';
    title.classList.add('lib-continue__title--none');
  }
  text.append(heading, title, el('p', 'lib-continue__meta', card.meta));
  const side = el('div', 'lib-continue__side');
  if (card.openedAt !== null) {
    const stamp = el('time', 'lib-continue__stamp', stampDate(card.openedAt));
    stamp.dateTime = new Date(card.openedAt).toISOString();
    side.append(stamp);
  }
  side.append(textButton('To the typewriter', 'ol-btn ol-btn--primary', 'continue', onContinue));
  section.append(paperClip(), text, side);
  return section;
}
