// A field reports a change once the writer commits it: on leaving the field after
// changing it, or on Enter in a single-line field. The same value is never reported
// twice (Enter and the following blur both see it).

export function onCommittedChange(field: HTMLInputElement | HTMLTextAreaElement, commit: (value: string) => void): void {
  let committed = field.value;
  const report = () => {
    if (field.value === committed) return;
    committed = field.value;
    commit(field.value);
  };
  field.addEventListener('change', report);
  if (field instanceof HTMLInputElement) {
    field.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && !event.isComposing) report();
    });
  }
}
