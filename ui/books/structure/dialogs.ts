// The structure view's modal boxes: a one-line message with "OK", and the pick dialogs
// that fill a chapter from Unsorted or from the desk. Native modal dialogs: they keep the
// keyboard inside, and Escape closes them without reaching the book screen behind.
import { BLANK_SHEET_PREVIEW, el, previewLines } from '../cards';
import type { SheetRecord } from '../../model';


function openModal(dialog: HTMLDialogElement): void {
  dialog.addEventListener('close', () => dialog.remove());
  document.body.append(dialog);
  dialog.showModal();
}

function actionButton(text: string, className: string, act: () => void): HTMLButtonElement {
  const button = el('button', `structure-dialog__button ${className}`, text);
  button.type = 'button';
  button.addEventListener('click', act);
  return button;
}

export function showMessageBox(message: string): void {
  const dialog = el('dialog', 'structure-dialog structure-dialog--message');
  dialog.setAttribute('aria-label', message);
  const ok = actionButton('OK', 'structure-dialog__button--primary', () => dialog.close());
  const actions = el('div', 'structure-dialog__actions');
  actions.append(ok);
  dialog.append(el('p', 'structure-dialog__message', message), actions);
  openModal(dialog);
  ok.focus();
}

/** One row of a pick dialog: the sheets it stands for, in order. */
export interface PickRow {
  sheetIds: string[];
  /** Whether the row stands for a stack; shown as "Stack (n sheets) · …". */
  stack: boolean;
}

export interface PickDialog {
  heading: string;
  note: string;
  rows: PickRow[];
  readSheet(sheetId: string): Promise<SheetRecord | null>;
  sheetText(sheet: SheetRecord): string;
  onAdd(sheetIds: string[]): void;
}

function rowLabel(row: PickRow, preview: string): string {
  return row.stack ? `Stack (${row.sheetIds.length} sheets) · ${preview}` : preview;
}

export function showPickDialog(options: PickDialog): void {
  const dialog = el('dialog', 'structure-dialog structure-dialog--pick');
  const heading = el('h2', 'structure-dialog__heading', options.heading);
  heading.id = `structure-pick-${Math.random().toString(36).slice(2, 8)}`;
  dialog.setAttribute('aria-labelledby', heading.id);
  const list = el('ul', 'structure-dialog__rows');
  const boxes: HTMLInputElement[] = [];
  for (const row of options.rows) {
    const item = el('li', 'structure-dialog__row');
    const label = el('label', 'structure-dialog__pick');
    const box = el('input', 'structure-dialog__check');
    box.type = 'checkbox';
    const preview = el('span', 'structure-dialog__preview is-pending', rowLabel(row, '\u2026'));
    label.append(box, preview);
    item.append(label);
    list.append(item);
    boxes.push(box);
    const first = row.sheetIds[0];
    if (first === undefined) continue;
    options.readSheet(first).then(
      (sheet) => {
        if (!sheet || !preview.isConnected) return;
        const text = previewLines(options.sheetText(sheet));
        preview.classList.remove('is-pending');
        preview.textContent = rowLabel(row, text === '' ? BLANK_SHEET_PREVIEW : text);
      },
      () => undefined,
    );
  }
  const add = actionButton('Add', 'structure-dialog__button--primary', () => {
    const ids = options.rows.flatMap((row, i) => (boxes[i]!.checked ? row.sheetIds : []));
    dialog.close();
    if (ids.length > 0) options.onAdd(ids);
  });
  const cancel = actionButton('Cancel', '', () => dialog.close());
  const actions = el('div', 'structure-dialog__actions');
  actions.append(cancel, add);
  dialog.append(heading, el('p', 'structure-dialog__note', options.note), list, actions);
  openModal(dialog);
  boxes[0]?.focus();
}
