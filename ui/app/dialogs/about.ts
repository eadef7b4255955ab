// The about box. The lockup already draws the name: the heading carries it for
// assistive technology and for the box's label, without printing it a second time.
import { brandLockup, makersBadge } from '../../books/brand';
import { overlayActions, overlayBox, overlayButton, type OverlayLayer } from '../../books/overlay';

export function openAboutOverlay(overlay: OverlayLayer, openWebsite: () => void): void {
  const name = document.createElement('h2');
  name.className = 'ol-heading about__name';
  name.textContent = 'folioloom';
  const box = overlayBox('about', name);
  const line = document.createElement('p');
  line.className = 'muted';
  line.textContent = 'A typewriter for the novel. Working name (PO): [Clattern].';
  box.append(
    brandLockup('stacked-light', 72),
    name,
    line,
    makersBadge(40, openWebsite),
    overlayActions(overlayButton('Close', 'primary', () => overlay.hide())),
  );
  overlay.show(box);
}
