// The boxes that ask for a title: a new book's and a renamed one's. Both are one field
// with a label, a primary button and "Cancel"; Enter in the field is the primary button.
// An empty title is refused in the box itself, under the field the writer typed in.
import { overlayActions, overlayBox, overlayButton, type OverlayLayer } from '../overlay';
import { el } from './dom';

export const ENTER_TITLE = 'Enter a book title.';

interface TitleBoxOptions {
  className: string;
  label: string;
  value: string;
  primary: string;
  /** Called with the trimmed field when the primary button is used with a title in it. */
  onSubmit(title: string): void;
}

function openTitleBox(layer: OverlayLayer, options: TitleBoxOptions): HTMLElement {
  const form = el('form', 'ol-form');
  form.noValidate = true;
  const label = el('label', 'ol-label', options.label);
  const field = el('input', 'ol-field ol-field--title');
  field.type = 'text';
  field.autocomplete = 'off';
  field.spellcheck = false;
  field.value = options.value;
  field.name = 'title';
  field.id = `${options.className}-field`;
  label.htmlFor = field.id;
  const refusal = el('p', 'ol-field-error', '');
  refusal.id = `${options.className}-error`;
  refusal.setAttribute('role', 'alert');
  refusal.hidden = true;
  field.addEventListener('input', () => {
    field.removeAttribute('aria-invalid');
    field.removeAttribute('aria-describedby');
    refusal.hidden = true;
  });
  const submit = overlayButton(options.primary, 'primary');
  submit.type = 'submit';
  const cancel = overlayButton('Cancel', 'plain', () => layer.hide());
  form.append(label, field, refusal, overlayActions(cancel, submit));
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const title = field.value.trim();
    if (title === '') {
      field.setAttribute('aria-invalid', 'true');
      field.setAttribute('aria-describedby', refusal.id);
      refusal.textContent = ENTER_TITLE;
      refusal.hidden = false;
      field.value = '';
      field.focus();
      return;
    }
    options.onSubmit(title);
  });
  const box = overlayBox(`ol-title ${options.className}`, label);
  box.append(form);
  layer.show(box);
  field.focus();
  field.select();
  return box;
}

export interface NewBookHandlers {
  onCreate(title: string): void;
}

/** "Create" with an empty title keeps the box open and says why under the field; otherwise the box closes first. */
export function openNewBookOverlay(layer: OverlayLayer, handlers: NewBookHandlers): void {
  openTitleBox(layer, {
    className: 'ol-new-book',
    label: 'Book title',
    value: '',
    primary: 'Create',
    onSubmit(title) {
      layer.hide();
      handlers.onCreate(title);
    },
  });
}

export interface RenameHandlers {
  onSave(title: string): void;
}

/**
 * The box stays open after "Save": the rename may still fail (an empty title, a storage
 * error), and the controller closes the box or replaces it with the error.
 */
export function openRenameOverlay(layer: OverlayLayer, initialTitle: string, handlers: RenameHandlers): void {
  openTitleBox(layer, {
    className: 'ol-rename',
    label: 'Manuscript title',
    value: initialTitle,
    primary: 'Save',
    onSubmit(title) {
      handlers.onSave(title);
    },
  });
}
