// The bound view's "Save" button and its menu: a small paper panel with the format
// choice that hands the chosen format to the book's export and shows what came back.
import { EXPORT_FORMATS, type ExportFormat } from '../cards';
import { el } from '../elements';

/** What an export hands back: a message on failure, a download outside the desktop host, nothing on plain success. */
export interface MenuResult {
  message?: string;
  successDownload?: { url: string; filename: string };
}

export type BoundSaveHandler = (format: ExportFormat) => MenuResult | void | Promise<MenuResult | void>;

const LAST_FORMAT_KEY = 'qv.export.lastFormat';

function isFormat(value: unknown): value is ExportFormat {
  return EXPORT_FORMATS.some((format) => format.id === value);
}

export function rememberedFormat(): ExportFormat {
  try {
    const stored = sessionStorage.getItem(LAST_FORMAT_KEY);
    return isFormat(stored) ? stored : 'pdf';
  } catch {
    return 'pdf';
  }
}

function rememberFormat(format: ExportFormat): void {
  try {
    sessionStorage.setItem(LAST_FORMAT_KEY, format);
  } catch {
    // a storage that refuses only loses the preselection
  }
}

function isDesktopHost(): boolean {
  return typeof (window as unknown as { folioloomHost?: unknown }).folioloomHost === 'object';
}

interface OpenMenu {
  panel: HTMLElement;
  close(): void;
}

// One bound menu at a time; a new render of the view closes the menu it had opened.
let openMenu: OpenMenu | null = null;

export function closeBoundSaveMenu(): void {
  openMenu?.close();
}

function radioGroup(label: string, selected: ExportFormat): { group: HTMLElement; value(): ExportFormat } {
  const wrap = el('div', 'save-group');
  const labelId = `save-grp-${label.toLowerCase().replace(/\s+/g, '-')}-${Math.random().toString(36).slice(2, 8)}`;
  const caption = el('div', 'save-group-label', label);
  caption.id = labelId;
  const options = el('div', 'save-options');
  options.setAttribute('role', 'radiogroup');
  options.setAttribute('aria-labelledby', labelId);
  let current = selected;
  const buttons = EXPORT_FORMATS.map((format) => {
    const option = el('button', 'save-option');
    option.type = 'button';
    option.setAttribute('role', 'radio');
    option.dataset.value = format.id;
    option.append(el('span', 'save-dot'), el('span', 'save-option-label', format.label));
    return option;
  });
  const select = (index: number, focus: boolean) => {
    current = EXPORT_FORMATS[index]!.id;
    buttons.forEach((button, i) => {
      const on = i === index;
      button.classList.toggle('is-selected', on);
      button.setAttribute('aria-checked', String(on));
      button.tabIndex = on ? 0 : -1;
    });
    if (focus) buttons[index]!.focus();
  };
  buttons.forEach((button, index) => {
    button.addEventListener('click', () => select(index, true));
    button.addEventListener('keydown', (event) => {
      if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
      event.preventDefault();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      select((index + step + buttons.length) % buttons.length, true);
    });
  });
  select(Math.max(0, EXPORT_FORMATS.findIndex((format) => format.id === selected)), false);
  options.append(...buttons);
  wrap.append(caption, options);
  return { group: wrap, value: () => current };
}

function placeAt(panel: HTMLElement, button: HTMLElement): void {
  const box = button.getBoundingClientRect();
  panel.style.top = `${box.bottom + 6}px`;
  panel.style.right = `${Math.max(8, window.innerWidth - box.right)}px`;
}

function openBoundSaveMenu(button: HTMLElement, onSave: BoundSaveHandler): void {
  closeBoundSaveMenu();
  const panel = el('div', 'save-menu');
  panel.setAttribute('role', 'dialog');
  panel.setAttribute('aria-label', 'Save bound book');
  panel.tabIndex = -1;
  const message = el('div', 'save-message');
  message.hidden = true;
  const formats = radioGroup('Format', rememberedFormat());
  const action = el('button', 'save-action', 'Save');
  action.type = 'button';
  panel.append(message, formats.group, action);

  let downloadUrl: string | null = null;
  let saving = false;
  const onOutsideClick = (event: MouseEvent) => {
    const target = event.target as Node | null;
    if (target && (panel.contains(target) || button.contains(target))) return;
    if (target instanceof Element && target.closest('a[download]') && !target.closest('.save-menu')) return;
    close();
  };
  const onEscape = (event: KeyboardEvent) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    close();
  };
  const frame = requestAnimationFrame(() => {
    document.addEventListener('click', onOutsideClick, true);
    document.addEventListener('keydown', onEscape, true);
  });
  const menu: OpenMenu = { panel, close };
  function close(): void {
    cancelAnimationFrame(frame);
    document.removeEventListener('click', onOutsideClick, true);
    document.removeEventListener('keydown', onEscape, true);
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = null;
    panel.remove();
    if (openMenu === menu) openMenu = null;
  }

  const show = (text: string) => {
    message.classList.remove('is-success');
    message.replaceChildren(text);
    message.hidden = false;
  };
  const run = async () => {
    if (saving) return;
    saving = true;
    const format = formats.value();
    rememberFormat(format);
    message.hidden = true;
    message.replaceChildren();
    action.disabled = true;
    action.setAttribute('aria-busy', 'true');
    action.textContent = 'Saving…';
    let result: MenuResult;
    try {
      result = (await onSave(format)) ?? {};
    } catch (failure) {
      result = { message: failure instanceof Error && failure.message ? failure.message : 'Save failed.' };
    }
    saving = false;
    action.disabled = false;
    action.removeAttribute('aria-busy');
    action.textContent = 'Save';
    message.classList.remove('is-success');
    if (openMenu !== menu) return;
    if (result.message && result.message.trim() !== '') return show(result.message);
    if (result.successDownload && !isDesktopHost()) {
      if (downloadUrl) URL.revokeObjectURL(downloadUrl);
      downloadUrl = result.successDownload.url;
      const link = el('a', 'save-download', result.successDownload.filename);
      link.href = result.successDownload.url;
      link.download = result.successDownload.filename;
      message.replaceChildren('File ready. If download did not start, use ', link, '. Press Esc to close.');
      message.classList.add('is-success');
      message.hidden = false;
      return;
    }
    close();
  };
  action.addEventListener('click', () => void run());
  panel.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      close();
      return;
    }
    if (event.key !== 'Enter') return;
    const target = event.target as HTMLElement;
    if (target === panel || target === action || target.getAttribute('role') === 'radio') {
      event.preventDefault();
      void run();
    }
  });

  placeAt(panel, button);
  openMenu = menu;
  document.body.append(panel);
  const first = panel.querySelector<HTMLElement>('.save-option.is-selected') ?? panel.querySelector<HTMLElement>('.save-option');
  (first ?? panel).focus();
}

/** The "Save" button of the bound view; a second press closes its menu. */
export function boundSaveButton(onSave: BoundSaveHandler): HTMLButtonElement {
  const button = el('button', 'bound-save', 'Save');
  button.type = 'button';
  button.setAttribute('aria-haspopup', 'dialog');
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    if (openMenu) return closeBoundSaveMenu();
    openBoundSaveMenu(button, onSave);
  });
  return button;
}
