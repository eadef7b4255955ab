// The parts every box in the overlay layer is made of: a sheet of paper with its
// content, and a row of buttons at the foot.

export type OverlayButtonKind = 'primary' | 'plain';

export function overlayBox(className: string, labelledBy?: HTMLElement): HTMLElement {
  const box = document.createElement('section');
  box.className = `ol-box ${className}`.trim();
  if (labelledBy) {
    if (!labelledBy.id) labelledBy.id = `ol-label-${Math.random().toString(36).slice(2, 10)}`;
    box.setAttribute('aria-labelledby', labelledBy.id);
  }
  return box;
}

export function overlayButton(label: string, kind: OverlayButtonKind, onClick?: () => void): HTMLButtonElement {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = kind === 'primary' ? 'ol-btn ol-btn--primary' : 'ol-btn';
  button.textContent = label;
  if (onClick) button.addEventListener('click', onClick);
  return button;
}

/** The buttons at the foot of a box; the primary one stands last, on the right. */
export function overlayActions(...buttons: HTMLButtonElement[]): HTMLElement {
  const row = document.createElement('div');
  row.className = 'ol-actions';
  row.append(...buttons);
  return row;
}
