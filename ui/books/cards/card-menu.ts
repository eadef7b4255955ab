// The small paper menu that opens over a card at the pointer (or at the card, from the
// keyboard). Only one card menu is open in the whole document: the open one is found in
// the document itself, so that the desk's, the structure's and the Cut view's menus
// replace each other without any of them keeping a reference.
import { replaceViewCleanup } from '../elements';
import { CONTEXT_SAVE_LABEL, EXPORT_FORMATS, type ExportFormat } from './export-formats';

const MENU_CLASS = 'card-menu';
// What a choice tells its menu, so that the menu closes as it closes on Escape: giving the
// keyboard back to the card that opened it from the keyboard.
const CHOSEN = 'card-menu-chosen';

export interface CardMenuPlace {
  x: number;
  y: number;
  /** Where the keyboard focus goes back to when the menu closes; given when the keyboard opened it. */
  returnFocus?: HTMLElement | null;
}

/** Closes the open card menu, if any. */
export function closeCardMenu(): void {
  for (const menu of document.querySelectorAll<HTMLElement>(`.${MENU_CLASS}`)) {
    replaceViewCleanup(menu, null);
    menu.remove();
  }
}

/** The choices of a menu; in a menu with fields they are plain buttons of a small dialog. */
const CHOICES = '[role="menuitem"], [data-choice]';

function menuItems(menu: HTMLElement): HTMLElement[] {
  return [...menu.querySelectorAll<HTMLElement>(CHOICES)].filter((item) => !(item as HTMLButtonElement).disabled);
}

function moveFocus(menu: HTMLElement, step: number | 'first' | 'last'): void {
  const items = menuItems(menu);
  if (items.length === 0) return;
  const at = items.indexOf(document.activeElement as HTMLElement);
  let next: number;
  if (step === 'first') next = 0;
  else if (step === 'last') next = items.length - 1;
  else next = at < 0 ? 0 : (at + step + items.length) % items.length;
  items[next]!.focus();
}

const FIELDS = 'input, select, textarea';

/** A menu with fields (a note's tags and chapter) is a small form: Tab goes round it. */
const hasFields = (menu: HTMLElement): boolean => menu.querySelector(FIELDS) !== null;

function moveFocusAround(menu: HTMLElement, step: 1 | -1): void {
  const stops = [...menu.querySelectorAll<HTMLElement>(`${FIELDS}, ${CHOICES}`)].filter((stop) => !(stop as HTMLButtonElement).disabled);
  if (stops.length === 0) return;
  const at = stops.indexOf(document.activeElement as HTMLElement);
  stops[at < 0 ? 0 : (at + step + stops.length) % stops.length]!.focus();
}

/**
 * Opens a card menu at the place, closing any other. `fill` puts the choices in before
 * the menu is placed, so that it can be kept inside the window. The next press or
 * secondary click outside it, Escape, Tab (in a menu without fields), or a loss of window
 * focus closes it.
 */
export function openCardMenu(place: CardMenuPlace, label: string, fill: (menu: HTMLElement) => void): HTMLElement {
  closeCardMenu();
  const menu = document.createElement('div');
  menu.className = MENU_CLASS;
  menu.setAttribute('role', 'menu');
  menu.setAttribute('aria-label', label);
  menu.tabIndex = -1;
  fill(menu);
  if (hasFields(menu)) {
    // a menu holds choices only: one with fields is a small dialog for screen readers
    menu.setAttribute('role', 'dialog');
    for (const choice of menu.querySelectorAll<HTMLElement>('[role="menuitem"]')) {
      choice.removeAttribute('role');
      choice.dataset.choice = '';
    }
  }
  menu.style.left = '0px';
  menu.style.top = '0px';
  menu.style.visibility = 'hidden';
  document.body.append(menu);
  // Kept inside the window: a card near the right or bottom edge still shows all of its menu.
  const { width, height } = menu.getBoundingClientRect();
  const left = Math.max(4, Math.min(place.x, window.innerWidth - width - 4));
  const top = Math.max(4, Math.min(place.y, window.innerHeight - height - 4));
  menu.style.left = `${left}px`;
  menu.style.top = `${top}px`;
  menu.style.visibility = '';

  const returnFocus = place.returnFocus ?? null;
  const close = (refocus: boolean) => {
    if (!menu.isConnected) return;
    closeCardMenu();
    if (refocus && returnFocus?.isConnected) returnFocus.focus();
  };
  const outside = (event: Event) => {
    if (!menu.contains(event.target as Node)) close(false);
  };
  // A choice list's own popup takes the window's focus while it is open: the menu it came
  // from stays. The window losing the focus from anywhere else closes the menu.
  const onBlur = () => {
    if (!menu.contains(document.activeElement)) close(false);
  };
  // Escape closes the menu wherever the focus is, before anything else hears it: it must
  // never also leave the book behind the menu.
  const onEscape = (event: KeyboardEvent) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopImmediatePropagation();
    close(true);
  };
  document.addEventListener('pointerdown', outside, true);
  document.addEventListener('contextmenu', outside, true);
  window.addEventListener('keydown', onEscape, true);
  window.addEventListener('blur', onBlur);
  replaceViewCleanup(menu, () => {
    document.removeEventListener('pointerdown', outside, true);
    document.removeEventListener('contextmenu', outside, true);
    window.removeEventListener('keydown', onEscape, true);
    window.removeEventListener('blur', onBlur);
  });

  menu.addEventListener('keydown', (event) => {
    const keys: Record<string, () => void> = {
      ArrowDown: () => moveFocus(menu, 1),
      ArrowUp: () => moveFocus(menu, -1),
      Home: () => moveFocus(menu, 'first'),
      End: () => moveFocus(menu, 'last'),
      Tab: () => (hasFields(menu) ? moveFocusAround(menu, event.shiftKey ? -1 : 1) : close(true)),
    };
    const act = keys[event.key];
    if (!act) return;
    // The menu's own keys end here: arrows must not also scroll the desk behind it.
    event.preventDefault();
    event.stopPropagation();
    act();
  });
  menu.addEventListener('contextmenu', (event) => event.preventDefault());
  menu.addEventListener(CHOSEN, () => close(true));
  if (returnFocus) moveFocus(menu, 'first');
  return menu;
}

/**
 * A choice of a card menu: it closes the menu, gives the keyboard back to the card when
 * the keyboard opened it (a box the choice opens returns there when it closes), then acts.
 */
export function cardMenuItem(text: string, act: () => void, className = ''): HTMLButtonElement {
  const item = document.createElement('button');
  item.type = 'button';
  item.className = `card-menu__item${className ? ` ${className}` : ''}`;
  item.setAttribute('role', 'menuitem');
  item.tabIndex = -1;
  item.textContent = text;
  item.addEventListener('click', (event) => {
    event.stopPropagation();
    item.dispatchEvent(new Event(CHOSEN, { bubbles: true }));
    closeCardMenu();
    act();
  });
  return item;
}

/** The "Save" section of a card menu: its small label and one choice per export format. */
export function appendCardFormatGroup(menu: HTMLElement, onFormat: (format: ExportFormat) => void): HTMLElement {
  const group = document.createElement('div');
  group.className = 'card-menu__formats';
  group.setAttribute('role', 'group');
  const label = document.createElement('div');
  label.className = 'card-menu__label';
  label.textContent = CONTEXT_SAVE_LABEL;
  label.id = `card-menu-save-${Math.random().toString(36).slice(2, 8)}`;
  group.setAttribute('aria-labelledby', label.id);
  group.append(label);
  for (const format of EXPORT_FORMATS) {
    const item = cardMenuItem(format.label, () => onFormat(format.id), 'card-menu__format');
    item.dataset.format = format.id;
    group.append(item);
  }
  menu.append(group);
  return group;
}

/**
 * Opens a menu from a secondary click, or from the context-menu key or Shift+F10 on a
 * focused element (then at the element's top-left corner, with the focus in the menu).
 */
export function onCardMenuRequest(element: HTMLElement, open: (place: CardMenuPlace) => void): void {
  element.addEventListener('contextmenu', (event) => {
    event.preventDefault();
    event.stopPropagation();
    // A contextmenu event that no mouse button raised comes from the keyboard: place the menu at the card.
    if (event.button !== 2 && document.activeElement === element) {
      const box = element.getBoundingClientRect();
      open({ x: box.left + 12, y: box.top + 12, returnFocus: element });
    } else {
      open({ x: event.clientX, y: event.clientY });
    }
  });
  element.addEventListener('keydown', (event) => {
    if (event.target !== element) return;
    if (event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)) {
      event.preventDefault();
      event.stopPropagation();
      const box = element.getBoundingClientRect();
      open({ x: box.left + 12, y: box.top + 12, returnFocus: element });
    }
  });
}
