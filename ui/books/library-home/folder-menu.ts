// The small menu a folder opens at the pointer. One at a time: opening a menu removes
// any other, and the next click anywhere else closes it without effect.
import { el } from './dom';
import { isTabKey } from '../../core';

export interface FolderMenuItem {
  label: string;
  action: string;
  run(): void;
}

const MENU_CLASS = 'lib-menu';

/** Removes every open folder menu of the document. */
export function closeFolderMenus(doc: Document = document): void {
  for (const menu of doc.querySelectorAll(`.${MENU_CLASS}`)) menu.dispatchEvent(new Event('lib-menu-close'));
}

/**
 * Opens the menu with its top-left corner at (x, y) in window coordinates. `owner` is the
 * folder the menu belongs to; the focus returns there when the menu is left by keyboard.
 */
export function openFolderMenu(owner: HTMLElement, x: number, y: number, items: readonly FolderMenuItem[]): HTMLElement {
  const doc = owner.ownerDocument;
  closeFolderMenus(doc);
  const menu = el('div', MENU_CLASS);
  menu.setAttribute('role', 'menu');
  if (owner.getAttribute('aria-label')) menu.setAttribute('aria-label', owner.getAttribute('aria-label')!);
  const buttons = items.map((item) => {
    const button = el('button', 'lib-menu__item', item.label);
    button.type = 'button';
    button.setAttribute('role', 'menuitem');
    button.tabIndex = -1;
    button.dataset.action = item.action;
    button.addEventListener('click', (event) => {
      event.stopPropagation();
      close(false);
      item.run();
    });
    return button;
  });
  menu.append(...buttons);

  const onOutside = (event: Event) => {
    if (!menu.contains(event.target as Node)) close(false);
  };
  const onViewChange = () => close(false);

  function close(refocus: boolean): void {
    doc.removeEventListener('click', onOutside, true);
    doc.removeEventListener('contextmenu', onOutside, true);
    doc.defaultView?.removeEventListener('resize', onViewChange);
    doc.defaultView?.removeEventListener('blur', onViewChange);
    if (!menu.isConnected) return;
    const hadFocus = menu.contains(doc.activeElement);
    menu.remove();
    owner.setAttribute('aria-expanded', 'false');
    if (refocus || hadFocus) owner.focus();
  }

  menu.addEventListener('lib-menu-close', () => close(false));
  menu.addEventListener('keydown', (event) => {
    const at = buttons.indexOf(doc.activeElement as HTMLButtonElement);
    const move = (to: number) => buttons[(to + buttons.length) % buttons.length]?.focus();
    switch (isTabKey(event) ? 'Tab' : event.key) {
      case 'ArrowDown':
        move(at + 1);
        break;
      case 'ArrowUp':
        move(at < 0 ? -1 : at - 1);
        break;
      case 'Home':
        move(0);
        break;
      case 'End':
        move(-1);
        break;
      case 'Escape':
        close(true);
        break;
      case 'Tab':
        close(true);
        break;
      default:
        return;
    }
    event.preventDefault();
    event.stopPropagation();
  });

  // Inside the screen, so that drawing the screen anew takes an open menu with it.
  (owner.closest('.lib') ?? doc.body).append(menu);
  // Top-left at the pointer; pushed back inside the window only where it would not fit.
  const view = doc.documentElement;
  const box = menu.getBoundingClientRect();
  const left = Math.max(4, Math.min(x, view.clientWidth - box.width - 4));
  const top = Math.max(4, Math.min(y, view.clientHeight - box.height - 4));
  menu.style.left = `${left}px`;
  menu.style.top = `${top}px`;
  owner.setAttribute('aria-expanded', 'true');
  doc.addEventListener('click', onOutside, true);
  doc.addEventListener('contextmenu', onOutside, true);
  doc.defaultView?.addEventListener('resize', onViewChange);
  doc.defaultView?.addEventListener('blur', onViewChange);
  buttons[0]?.focus();
  return menu;
}
