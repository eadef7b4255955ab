// The bottom panel's small export menu ("Sheet snapshot", "Sheet text"): opened by its
// button, worked with the arrows, closed by a choice, Escape, a press elsewhere or the
// panel going away.

export interface ExportMenu {
  toggle(fromKeyboard: boolean): void;
  hide(): void;
  dispose(): void;
}

export function wireExportMenu(bottom: HTMLElement): ExportMenu {
  const opener = bottom.querySelector<HTMLButtonElement>('[data-act="export-menu"]')!;
  const menu = bottom.querySelector<HTMLElement>('.tw-export__menu')!;
  const items = (): HTMLElement[] => [...menu.querySelectorAll<HTMLElement>('[role="menuitem"]')];

  const setOpen = (open: boolean): void => {
    menu.hidden = !open;
    opener.setAttribute('aria-expanded', String(open));
  };
  const hide = (): void => {
    if (menu.hidden) return;
    const hadFocus = menu.contains(document.activeElement);
    setOpen(false);
    if (hadFocus) opener.focus();
  };
  const toggle = (fromKeyboard: boolean): void => {
    if (!menu.hidden) return hide();
    setOpen(true);
    if (fromKeyboard) items()[0]?.focus();
  };

  menu.addEventListener('keydown', (event) => {
    const list = items();
    const at = list.indexOf(document.activeElement as HTMLElement);
    const moves: Record<string, number> = { ArrowDown: 1, ArrowUp: -1 };
    if (event.key in moves) {
      list[(at + moves[event.key]! + list.length) % list.length]?.focus();
    } else if (event.key === 'Home') {
      list[0]?.focus();
    } else if (event.key === 'End') {
      list[list.length - 1]?.focus();
    } else if (event.key === 'Escape') {
      hide();
    } else {
      return;
    }
    // the menu's keys stop here: not the machine's caret, not the panel's Escape
    event.preventDefault();
    event.stopPropagation();
  });
  const onOutside = (event: Event): void => {
    if (!menu.hidden && !(event.target instanceof Node && (menu.contains(event.target) || opener.contains(event.target)))) hide();
  };
  document.addEventListener('pointerdown', onOutside, true);
  // the panel leaving takes its menu along
  const observer = new MutationObserver(() => {
    if (!bottom.classList.contains('is-shown')) setOpen(false);
  });
  observer.observe(bottom, { attributes: true, attributeFilter: ['class'] });

  return {
    toggle,
    hide,
    dispose: () => {
      document.removeEventListener('pointerdown', onOutside, true);
      observer.disconnect();
    },
  };
}
