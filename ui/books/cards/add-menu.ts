// The round "+" button of the desk and the structure view with the small paper menu it
// opens. The button toggles the menu; a press anywhere outside both closes it; choosing
// an item closes it and then acts.

export interface AddMenuItem {
  /** The action key the view acts on, carried by the item as `data-action`. */
  action: string;
  label: string;
}

export interface AddMenu {
  /** The button and its menu, to be placed by the view. */
  readonly element: HTMLElement;
  close(): void;
  /** Removes the window listener the menu installed. */
  destroy(): void;
}

export function addMenu(items: readonly AddMenuItem[], onChoose: (action: string) => void, className = ''): AddMenu {
  const wrap = document.createElement('div');
  wrap.className = `add-menu${className ? ` ${className}` : ''}`;
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'add-menu__button';
  button.textContent = '+';
  button.setAttribute('aria-label', 'Add');
  button.setAttribute('aria-haspopup', 'menu');
  button.setAttribute('aria-expanded', 'false');
  const menu = document.createElement('div');
  menu.className = 'add-menu__menu';
  menu.setAttribute('role', 'menu');
  menu.setAttribute('aria-label', 'Add');
  menu.hidden = true;

  // Escape closes an open menu wherever the focus is (a click on the button need not focus
  // it), before the book hears the key and is left behind the menu.
  const onEscape = (event: KeyboardEvent): void => {
    if (event.key !== 'Escape' || menu.hidden) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    const wasInside = wrap.contains(document.activeElement);
    setOpen(false);
    if (wasInside) button.focus();
  };
  const setOpen = (open: boolean, focusFirst = false): void => {
    menu.hidden = !open;
    button.setAttribute('aria-expanded', String(open));
    wrap.classList.toggle('is-open', open);
    if (open) window.addEventListener('keydown', onEscape, true);
    else window.removeEventListener('keydown', onEscape, true);
    if (open && focusFirst) menu.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
  };
  const close = (): void => setOpen(false);

  for (const item of items) {
    const choice = document.createElement('button');
    choice.type = 'button';
    choice.className = 'add-menu__item';
    choice.setAttribute('role', 'menuitem');
    choice.dataset.action = item.action;
    choice.textContent = item.label;
    choice.addEventListener('click', () => {
      close();
      onChoose(item.action);
    });
    menu.append(choice);
  }
  button.addEventListener('click', () => setOpen(menu.hidden));
  button.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      setOpen(true, true);
    }
  });
  menu.addEventListener('keydown', (event) => {
    const choices = [...menu.querySelectorAll<HTMLElement>('[role="menuitem"]')];
    const at = choices.indexOf(document.activeElement as HTMLElement);
    const step = event.key === 'ArrowDown' ? 1 : event.key === 'ArrowUp' ? -1 : 0;
    if (step !== 0) {
      event.preventDefault();
      choices[(at + step + choices.length) % choices.length]?.focus();
    }
  });
  const outside = (event: Event): void => {
    if (!menu.hidden && !wrap.contains(event.target as Node)) close();
  };
  document.addEventListener('pointerdown', outside, true);
  wrap.append(button, menu);
  return {
    element: wrap,
    close,
    destroy: () => {
      document.removeEventListener('pointerdown', outside, true);
      window.removeEventListener('keydown', onEscape, true);
    },
  };
}
