// The machine's settings dialog. "Close" applies what the fields say; Escape leaves
// everything as it was.
import { TYPEFACES, isTypefaceKey, normalizePrintMode, type MachineSettings, type PrintMode, type TypefaceKey } from '../../core';
import { captionedField } from '../../books/elements';
import { PRINT_MODE_TIPS } from './panels';

export interface SettingsDialogElements {
  dialog: HTMLDialogElement;
  typeface: HTMLSelectElement;
  printMode: HTMLSelectElement | null;
  volume: HTMLInputElement;
  seed: HTMLInputElement;
  leftMargin: HTMLInputElement;
  rightMargin: HTMLInputElement;
  close: HTMLButtonElement;
}

/** What "Close" hands back: the fields read as the settings will take them. */
export interface SettingsChoice {
  volume: number;
  seed: number;
  leftMargin: number;
  rightMargin: number;
  printMode: PrintMode;
  /** The chosen typeface, or null when the choice is not a known one. */
  typeface: TypefaceKey | null;
}

/** The order in which the dialog offers the typefaces. */
const TYPEFACE_CHOICE_ORDER: readonly TypefaceKey[] = ['courier-times', 'anonymous-pro', 'courier-prime', 'pt-mono'];

const field = (caption: string, control: HTMLElement): HTMLLabelElement => captionedField(caption, control, { field: 'tw-field', caption: 'tw-field__label' });

function numberInput(name: string, step: string): HTMLInputElement {
  const input = document.createElement('input');
  input.type = 'number';
  input.name = name;
  input.step = step;
  input.inputMode = 'numeric';
  return input;
}

export function buildSettingsDialog(): SettingsDialogElements {
  const dialog = document.createElement('dialog');
  dialog.className = 'tw-dialog';
  dialog.setAttribute('aria-labelledby', 'tw-settings-title');
  const form = document.createElement('form');
  form.method = 'dialog';
  const title = document.createElement('h2');
  title.id = 'tw-settings-title';
  title.textContent = 'Settings';

  const typeface = document.createElement('select');
  typeface.name = 'typeface';
  for (const key of TYPEFACE_CHOICE_ORDER) {
    const face = TYPEFACES.find((candidate) => candidate.key === key);
    if (face) typeface.append(new Option(face.label, face.key));
  }

  const volume = document.createElement('input');
  volume.type = 'range';
  volume.name = 'volume';
  volume.min = '0';
  volume.max = '1';
  volume.step = '0.01';

  const seed = numberInput('seed', '1');
  const leftMargin = numberInput('leftMargin', '1');
  const rightMargin = numberInput('rightMargin', '1');

  const close = document.createElement('button');
  close.className = 'tw-btn tw-btn--primary';
  close.value = 'close';
  close.textContent = 'Close';
  const actions = document.createElement('div');
  actions.className = 'tw-dialog__actions';
  actions.append(close);

  form.append(
    title,
    field('Typeface', typeface),
    field('Volume', volume),
    field('Machine seed', seed),
    field('Left margin', leftMargin),
    field('Right margin', rightMargin),
    actions,
  );
  dialog.append(form);
  return { dialog, typeface, printMode: null, volume, seed, leftMargin, rightMargin, close };
}

/** Adds the print-mode choice right after the typeface; its tooltip follows the selection. */
export function addPrintModeChoice(elements: SettingsDialogElements): HTMLSelectElement {
  const select = document.createElement('select');
  select.name = 'printMode';
  select.append(new Option('Hard (no delete)', 'hard'), new Option('Live (edit & delete)', 'live'));
  const sync = (): void => {
    select.title = PRINT_MODE_TIPS[normalizePrintMode(select.value)];
  };
  select.addEventListener('change', sync);
  elements.typeface.closest('label')!.after(field('Print mode ', select));
  elements.printMode = select;
  sync();
  return select;
}

export function setPrintModeChoice(elements: SettingsDialogElements, mode: PrintMode): void {
  if (!elements.printMode) return;
  elements.printMode.value = mode;
  elements.printMode.title = PRINT_MODE_TIPS[mode];
}

export function fillSettingsDialog(elements: SettingsDialogElements, settings: MachineSettings): void {
  elements.typeface.value = settings.typeface;
  setPrintModeChoice(elements, settings.printMode);
  elements.volume.value = String(settings.volume);
  elements.seed.value = String(settings.seed);
  elements.leftMargin.value = String(settings.leftMargin);
  elements.rightMargin.value = String(settings.rightMargin);
}

/** An emptied number field reads as 0, as a cleared dial would. */
function readNumber(input: HTMLInputElement): number {
  if (input.value.trim() === '') return 0;
  const value = Number(input.value);
  return Number.isFinite(value) ? value : 0;
}

export function readSettingsDialog(elements: SettingsDialogElements): SettingsChoice {
  const typeface = elements.typeface.value;
  return {
    volume: readNumber(elements.volume),
    seed: readNumber(elements.seed),
    leftMargin: readNumber(elements.leftMargin),
    rightMargin: readNumber(elements.rightMargin),
    printMode: elements.printMode?.value === 'live' ? 'live' : 'hard',
    typeface: isTypefaceKey(typeface) ? typeface : null,
  };
}
