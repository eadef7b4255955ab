/** The first four lines of a sheet that hold any text, without their trailing blanks. */
export function previewLines(text: string): string {
  return text
    .split(/\r?\n/)
    .map((line) => line.trimEnd())
    .filter((line) => line !== '')
    .slice(0, 4)
    .join('\n');
}

export const BLANK_SHEET_PREVIEW = 'Blank sheet';

/**
 * Puts a loaded preview into a card's box. A blank text shows "Blank sheet", dimmed.
 * The text is the writer's and is always set as plain text.
 */
export function fillPreview(box: HTMLElement, text: string): void {
  box.classList.remove('is-pending');
  box.classList.toggle('is-blank', text === '');
  box.textContent = text === '' ? BLANK_SHEET_PREVIEW : text;
}
