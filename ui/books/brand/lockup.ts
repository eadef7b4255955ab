// The product's mark with its name, as drawn into the four lockup images.

export type LockupKind = 'horizontal-dark' | 'horizontal-light' | 'stacked-dark' | 'stacked-light';

/** Where the document finds the lockup images among the served assets. */
export function lockupSource(kind: LockupKind): string {
  return `/assets/lockup-${kind}.svg`;
}

export function brandLockup(kind: LockupKind, heightPx: number): HTMLElement {
  const image = document.createElement('img');
  image.className = `brand-lockup brand-lockup--${kind}`;
  image.src = lockupSource(kind);
  image.alt = 'folioloom';
  image.height = heightPx;
  image.style.height = `${heightPx}px`;
  image.draggable = false;
  image.decoding = 'async';
  return image;
}
