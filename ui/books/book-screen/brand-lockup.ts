// Stands in for the brand module being written beside this one, with its exact
// signature; removed when that module is merged.
export type LockupKind = 'horizontal-dark' | 'horizontal-light' | 'stacked-dark' | 'stacked-light';

export function brandLockup(kind: LockupKind, heightPx: number): HTMLElement {
  const image = document.createElement('img');
  image.src = `/assets/lockup-${kind}.svg`;
  image.alt = 'folioloom';
  image.style.height = `${heightPx}px`;
  image.style.width = 'auto';
  return image;
}
