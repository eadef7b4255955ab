// Building blocks the book views share. Every text given here is set as plain text:
// whatever the writer typed is shown as typed, never read as markup.

export function el<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  className?: string,
  text?: string,
): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  if (className) element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

/** A control with its caption, both in one label so that a click on the caption reaches the control. */
export function captionedField(caption: string, control: HTMLElement, classes: { field: string; caption: string }): HTMLLabelElement {
  const label = el('label', classes.field);
  label.append(el('span', classes.caption, caption), control);
  return label;
}

/** A round "+" button at the corner of a view; its click stops here, as the desk under it must not see it. */
export function roundAddButton(label: string, onPress: () => void): HTMLButtonElement {
  const button = el('button', 'round-add', '+');
  button.type = 'button';
  button.setAttribute('aria-label', label);
  button.title = label;
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    onPress();
  });
  return button;
}

/**
 * Cleans up what a previous render of the same host left running (observers, window
 * listeners, timers) before a new render starts, so a host rebuilt on every change
 * never collects them.
 */
// Module-wide because a render keeps nothing between calls: what it left running hangs off
// the element it drew into, wherever the next render of that element comes from.
const cleanups = new WeakMap<HTMLElement, () => void>();

export function replaceViewCleanup(host: HTMLElement, cleanup: (() => void) | null): void {
  cleanups.get(host)?.();
  if (cleanup) cleanups.set(host, cleanup);
  else cleanups.delete(host);
}

export { onCommittedChange, type CommitOptions } from './committed-field';
export { whenIdle } from './idle';
