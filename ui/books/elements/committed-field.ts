// A field reports a change once the writer commits it: on leaving the field after
// changing it, or on Enter in a single-line field. The same value is never reported
// twice (Enter and the following blur both see it).

export interface CommitOptions {
  /** Enter leaves the field (and so commits), instead of committing where the writer is. */
  enterLeaves?: boolean;
  /** Escape puts the last committed text back and leaves the field. */
  escapeReverts?: boolean;
  /** What is committed of what was typed, given the last committed text; the field shows it. What was typed, by default. */
  settle?(typed: string, lastCommitted: string): string;
  /** True when the field no longer reports (a field taken away by the next render hands its text on itself). */
  retired?(): boolean;
}

export function onCommittedChange(field: HTMLInputElement | HTMLTextAreaElement, commit: (value: string) => void, options: CommitOptions = {}): void {
  let committed = field.value;
  const report = (): void => {
    if (options.retired?.()) return;
    const value = options.settle ? options.settle(field.value, committed) : field.value;
    if (field.value !== value) field.value = value;
    if (value === committed) return;
    committed = value;
    commit(value);
  };
  field.addEventListener('change', report);
  field.addEventListener('blur', report);
  field.addEventListener('keydown', (pressed) => {
    const event = pressed as KeyboardEvent;
    if (event.key === 'Enter' && field instanceof HTMLInputElement) {
      if (options.enterLeaves) {
        event.preventDefault();
        field.blur();
      } else if (!event.isComposing) {
        report();
      }
    } else if (event.key === 'Escape' && options.escapeReverts) {
      event.preventDefault();
      event.stopPropagation();
      field.value = committed;
      field.blur();
    }
  });
}
