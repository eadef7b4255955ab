// The boxes that ask for a title: a new book's and a renamed one's. Both are one field
// with a label, a primary button and "Cancel"; Enter in the field is the primary button.
import { overlayActions, overlayBox, overlayButton, type OverlayLayer } from '../overlay';
import { el } from './dom';

interface TitleBoxOptions {
  className: string;
  label: string;
  value: string;
  primary: string;
  /** Called with the trimmed field when the primary button is used. */
  onSubmit(title: string, field: HTMLInputElement): void;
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
  field.addEventListener('input', () => field.removeAttribute('aria-invalid'));
  const submit = overlayButton(options.primary, 'primary');
  submit.type = 'submit';
  const cancel = overlayButton('Cancel', 'plain', () => layer.hide());
  form.append(label, field, overlayActions(cancel, submit));
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    options.onSubmit(field.value.trim(), field);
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
  onEmptyTitle(): void;
}

/** "Create" with an empty title keeps the box open and reports it; otherwise the box closes first. */
export function openNewBookOverlay(layer: OverlayLayer, handlers: NewBookHandlers): void {
  openTitleBox(layer, {
    className: 'ol-new-book',
    label: 'Book title',
    value: '',
    primary: 'Create',
    onSubmit(title, field) {
      if (title === '') {
        field.setAttribute('aria-invalid', 'true');
        field.value = '';
        field.focus();
        handlers.onEmptyTitle();
        return;
      }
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
