// A labelled group of radio buttons drawn as a column of choices with a dot. Only the
// selected choice is in the tab order; the arrows move the choice within the group.

export interface RadioOption<T extends string> {
  value: T;
  label: string;
}

export interface RadioGroup<T extends string> {
  readonly element: HTMLElement;
  readonly options: readonly HTMLButtonElement[];
  value(): T;
}

export function groupLabelId(label: string): string {
  return `save-grp-${label.toLowerCase().replace(/\s+/g, '-')}-${Math.random().toString(36).slice(2, 8).padEnd(6, '0')}`;
}

function el<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, text?: string): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

/** `onChange` hears every choice the writer makes, by click or arrow. */
export function radioGroup<T extends string>(label: string, choices: readonly RadioOption<T>[], selected: T, onChange?: (value: T) => void): RadioGroup<T> {
  const element = el('div', 'save-group');
  const caption = el('div', 'save-group-label', label);
  caption.id = groupLabelId(label);
  const list = el('div', 'save-options');
  list.setAttribute('role', 'radiogroup');
  list.setAttribute('aria-labelledby', caption.id);
  const options = choices.map((choice) => {
    const option = el('button', 'save-option');
    option.type = 'button';
    option.setAttribute('role', 'radio');
    option.dataset.value = choice.value;
    option.append(el('span', 'save-dot'), el('span', 'save-option-label', choice.label));
    return option;
  });
  let current = 0;
  const select = (index: number, focus: boolean): void => {
    current = index;
    options.forEach((option, i) => {
      const on = i === index;
      option.classList.toggle('is-selected', on);
      option.setAttribute('aria-checked', String(on));
      option.tabIndex = on ? 0 : -1;
    });
    if (focus) options[index]!.focus();
  };
  const choose = (index: number): void => {
    select(index, true);
    onChange?.(choices[index]!.value);
  };
  options.forEach((option, index) => {
    option.addEventListener('click', () => choose(index));
    option.addEventListener('keydown', (event) => {
      if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
      // the arrows belong to the group: they must not also scroll or reach the machine
      event.preventDefault();
      event.stopPropagation();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      choose((index + step + options.length) % options.length);
    });
  });
  select(Math.max(0, choices.findIndex((choice) => choice.value === selected)), false);
  list.append(...options);
  element.append(caption, list);
  return { element, options, value: () => choices[current]!.value };
}
