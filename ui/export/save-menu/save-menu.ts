// The save menus: small paper panels hung from a "Save" button, with radio groups the
// keyboard can work, that run an export through the controller's handler and show what
// came back in place. One save menu is open in the whole program at a time.
import { isDesktopHost } from '../../storage';
import type { ExportFormat } from '../document';
import type { MenuResult } from '../runner';
import { rememberFormat, rememberedFormat } from './last-format';
import { radioGroup, type RadioGroup } from './radio-group';
import { FORMAT_OPTIONS, SCOPE_OPTIONS, SaveMenuTexts, type SaveScope } from './texts';
import { isTabKey } from '../../core';

export type SaveMenuKind = 'machine' | 'bound';
type Answer = MenuResult | void | Promise<MenuResult | void>;

interface SaveGuard {
  /** True while an export's save step runs anywhere in the program. */
  exportBusy(): boolean;
}

export interface MachineSaveHandlers extends SaveGuard {
  onSave(scope: SaveScope, format: ExportFormat): Answer;
}

export interface BoundSaveHandlers extends SaveGuard {
  onSave(format: ExportFormat): Answer;
}

interface OpenMenu {
  kind: SaveMenuKind;
  panel: HTMLElement;
  close(): void;
}

const MENU_CLASS = 'save-menu';
// Module-wide because the document has one save menu open at most, whichever of the
// typewriter's bar, the bound view or Ctrl+S opened it: the next one closes it.
let openMenu: OpenMenu | null = null;

function el<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, text?: string): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

/** True while any save menu is on screen, this module's or another's of the same look. */
export function isSaveMenuOpen(): boolean {
  return openMenu !== null || document.querySelector(`.${MENU_CLASS}`) !== null;
}

export function openSaveMenuKind(): SaveMenuKind | null {
  return openMenu?.kind ?? null;
}

export function closeSaveMenu(): void {
  openMenu?.close();
}

function placeAt(panel: HTMLElement, button: HTMLElement): void {
  const box = button.getBoundingClientRect();
  panel.style.top = `${box.bottom + 6}px`;
  panel.style.right = `${Math.max(8, window.innerWidth - box.right)}px`;
}

function focusables(panel: HTMLElement): HTMLElement[] {
  return [...panel.querySelectorAll<HTMLElement>('button, a[href]')].filter((element) => element.tabIndex >= 0 && !(element as HTMLButtonElement).disabled);
}

function buildMenu(
  kind: SaveMenuKind,
  button: HTMLElement,
  guard: SaveGuard,
  save: (format: ExportFormat, scope: SaveScope | null) => Answer,
): OpenMenu {
  const panel = el('div', `${MENU_CLASS} ${MENU_CLASS}--${kind}`);
  panel.setAttribute('role', 'dialog');
  panel.setAttribute('aria-label', kind === 'machine' ? SaveMenuTexts.saveManuscript : SaveMenuTexts.saveBound);
  panel.tabIndex = -1;
  const message = el('div', 'save-message');
  message.setAttribute('role', 'status');
  message.hidden = true;
  const scopes: RadioGroup<SaveScope> | null = kind === 'machine' ? radioGroup(SaveMenuTexts.whatToSave, SCOPE_OPTIONS, 'sheet') : null;
  const formats = radioGroup(SaveMenuTexts.format, FORMAT_OPTIONS, rememberedFormat());
  const action = el('button', 'save-action', SaveMenuTexts.save);
  action.type = 'button';
  panel.append(message, ...(scopes ? [scopes.element] : []), formats.element, action);

  const returnFocus = document.activeElement instanceof HTMLElement && document.activeElement !== document.body ? document.activeElement : null;
  let downloadUrl: string | null = null;
  let saving = false;

  const releaseDownload = (): void => {
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = null;
  };
  const onOutsideClick = (event: MouseEvent): void => {
    if (openMenu !== menu) return stopWatching();
    const target = event.target instanceof Element ? event.target : null;
    if (target && panel.contains(target)) return;
    // the browser download clicks its own link while a menu waits for the result
    if (target?.closest('a[download]') && !target.closest(`.${MENU_CLASS}`)) return;
    close();
  };
  const onEscape = (event: KeyboardEvent): void => {
    if (event.key !== 'Escape') return;
    if (openMenu !== menu) return stopWatching();
    // the key closes the menu and nothing else: not the panel, not the book behind it
    event.preventDefault();
    event.stopImmediatePropagation();
    close();
  };
  let watching = false;
  const frame = requestAnimationFrame(() => {
    if (openMenu !== menu) return;
    watching = true;
    document.addEventListener('click', onOutsideClick);
    window.addEventListener('keydown', onEscape, true);
  });
  function stopWatching(): void {
    cancelAnimationFrame(frame);
    if (!watching) return;
    watching = false;
    document.removeEventListener('click', onOutsideClick);
    window.removeEventListener('keydown', onEscape, true);
  }
  function close(): void {
    stopWatching();
    releaseDownload();
    const hadFocus = panel.contains(document.activeElement);
    panel.remove();
    if (openMenu === menu) openMenu = null;
    if (!hadFocus) return;
    // the keyboard goes back where it came from; a control that cannot take it leaves the page's keys free
    if (returnFocus?.isConnected && !returnFocus.closest('[inert]')) returnFocus.focus();
    else (document.activeElement as HTMLElement | null)?.blur?.();
  }

  const show = (text: string): void => {
    message.classList.remove('is-success');
    message.replaceChildren(text);
    message.hidden = false;
  };

  const run = async (): Promise<void> => {
    if (saving) return;
    if (guard.exportBusy()) return show(SaveMenuTexts.busy);
    saving = true;
    const format = formats.value();
    rememberFormat(format);
    message.hidden = true;
    message.replaceChildren();
    action.disabled = true;
    action.setAttribute('aria-busy', 'true');
    action.textContent = SaveMenuTexts.saving;
    let result: MenuResult;
    try {
      result = (await save(format, scopes ? scopes.value() : null)) ?? {};
    } catch (failure) {
      result = { message: failure instanceof Error && failure.message ? failure.message : SaveMenuTexts.failed };
    }
    saving = false;
    action.disabled = false;
    action.removeAttribute('aria-busy');
    action.textContent = SaveMenuTexts.save;
    message.classList.remove('is-success');
    if (openMenu !== menu) {
      // closed while saving: a download it produced has nowhere to be offered
      if (result.successDownload && !isDesktopHost()) URL.revokeObjectURL(result.successDownload.url);
      return;
    }
    if (result.message && result.message.trim() !== '') {
      show(result.message);
      if (!panel.contains(document.activeElement)) action.focus();
      return;
    }
    if (result.successDownload && !isDesktopHost()) {
      releaseDownload();
      downloadUrl = result.successDownload.url;
      const link = el('a', 'save-download', result.successDownload.filename);
      link.href = downloadUrl;
      link.download = result.successDownload.filename;
      message.replaceChildren(SaveMenuTexts.downloadBefore, link, SaveMenuTexts.downloadAfter);
      message.classList.add('is-success');
      message.hidden = false;
      return;
    }
    close();
  };

  action.addEventListener('click', () => void run());
  panel.addEventListener('keydown', (event) => {
    const target = event.target as HTMLElement;
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      close();
      return;
    }
    if (event.key === 'Enter' && (target === panel || target === action || target.getAttribute('role') === 'radio')) {
      event.preventDefault();
      event.stopPropagation();
      void run();
      return;
    }
    if (isTabKey(event)) {
      // the menu keeps the keyboard until it closes: Tab cycles through its groups and button
      const order = focusables(panel);
      if (order.length > 0) {
        const at = order.indexOf(document.activeElement as HTMLElement);
        const next = event.shiftKey ? (at <= 0 ? order.length - 1 : at - 1) : (at + 1) % order.length;
        order[next]!.focus();
      }
      event.preventDefault();
    }
    // no key pressed in the menu types on the machine behind it
    if (!event.ctrlKey && !event.metaKey) event.stopPropagation();
  });

  const menu: OpenMenu = { kind, panel, close };
  placeAt(panel, button);
  return menu;
}

function openMenuAt(kind: SaveMenuKind, button: HTMLElement, build: () => OpenMenu): void {
  const previous = openMenu;
  previous?.close();
  if (previous?.kind === kind) return;
  const menu = build();
  openMenu = menu;
  document.body.append(menu.panel);
  const first = menu.panel.querySelector<HTMLElement>('.save-group .save-option.is-selected') ?? menu.panel.querySelector<HTMLElement>('.save-option');
  (first ?? menu.panel).focus();
  button.setAttribute('aria-expanded', 'true');
  const observer = new MutationObserver(() => {
    if (menu.panel.isConnected) return;
    button.setAttribute('aria-expanded', 'false');
    observer.disconnect();
  });
  observer.observe(document.body, { childList: true });
}

export function openMachineSaveMenu(button: HTMLElement, handlers: MachineSaveHandlers): void {
  openMenuAt('machine', button, () => buildMenu('machine', button, handlers, (format, scope) => handlers.onSave(scope ?? 'sheet', format)));
}

export function openBoundSaveMenu(button: HTMLElement, handlers: BoundSaveHandlers): void {
  openMenuAt('bound', button, () => buildMenu('bound', button, handlers, (format) => handlers.onSave(format)));
}

function saveButton(className: string): HTMLButtonElement {
  const button = el('button', className, SaveMenuTexts.save);
  button.type = 'button';
  button.setAttribute('aria-haspopup', 'dialog');
  button.setAttribute('aria-expanded', 'false');
  return button;
}

/** The typewriter screen's "Save": opens its menu, and closes it on a second press. */
export function addSaveButton(container: HTMLElement, handlers: MachineSaveHandlers): HTMLButtonElement {
  const button = saveButton('save-top-btn');
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    openMachineSaveMenu(button, handlers);
  });
  container.append(button);
  return button;
}

/**
 * The bound view's "Save" button and menu as the view places them: the view hands over
 * its own save, the program its guard against a second export.
 */
export function boundSaveMenu(exportBusy: () => boolean): {
  addButton(container: HTMLElement, onSave: (format: ExportFormat) => Answer): HTMLButtonElement;
  close(): void;
} {
  return { addButton: (container, onSave) => addBoundSaveButton(container, { exportBusy, onSave }), close: closeSaveMenu };
}

/** The bound view's "Save". */
export function addBoundSaveButton(container: HTMLElement, handlers: BoundSaveHandlers): HTMLButtonElement {
  const button = saveButton('bound-save');
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    if (openMenu?.kind === 'bound') closeSaveMenu();
    else openBoundSaveMenu(button, handlers);
  });
  container.append(button);
  return button;
}
