// The nickel scale above the print line: one tick per column edge, numbered every ten,
// built once per pitch because the pitch only changes with a new measurement.
import { PAGE_COLUMNS } from './geometry';

/** Columns on the scale sit this far in from its left end, so the stops have room. */
export const SCALE_INSET_PX = 40;

export function tickHeight(col: number): number {
  if (col % 10 === 0) return 5;
  if (col % 5 === 0) return 4;
  return 2;
}

export function fillTickStrip(strip: HTMLElement, charWidth: number): void {
  const fragment = document.createDocumentFragment();
  for (let col = 0; col <= PAGE_COLUMNS; col++) {
    const tick = document.createElement('span');
    tick.className = 'field-scale__tick';
    tick.style.cssText = `left:${SCALE_INSET_PX + col * charWidth}px;height:${tickHeight(col)}px`;
    fragment.append(tick);
    if (col % 10 === 0) {
      const label = document.createElement('span');
      label.className = 'field-scale__num';
      label.textContent = String(col);
      label.style.left = `${SCALE_INSET_PX + col * charWidth}px`;
      fragment.append(label);
    }
  }
  strip.replaceChildren(fragment);
}
