// The book screen: a top bar with the way back, the book's title and where the writer
// is; the rail of the book's spaces; and the main area with the current space's view.
// Rebuilt completely on every render from the props; it keeps nothing of its own.
import { cardTitle } from '../../model';
import { closeCardMenu } from '../cards';
import { brandLockup } from '../brand';
import { onCommittedChange, replaceViewCleanup } from '../elements';
import { SPACE_VIEWS } from './space-views';
import { MANUSCRIPT_HEADING, MANUSCRIPT_SPACES, UPPER_SPACES, isActiveItem, railLabel, spaceInfo, spaceTitle, type SpaceInfo } from './spaces';
import type { BookScreenProps } from '../shared';

const LOCKUP_HEIGHT = 46;

function el<K extends keyof HTMLElementTagNameMap>(tag: K, className = '', text?: string): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  if (className) element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

function button(className: string, text: string, focusKey: string, onClick: () => void): HTMLButtonElement {
  const b = el('button', className, text);
  b.type = 'button';
  b.dataset.focusKey = focusKey;
  b.addEventListener('click', onClick);
  return b;
}

/**
 * The title field commits what the writer typed, exactly as typed, when the field is
 * left or Enter is pressed; Escape puts the shown title back.
 */
function titleField(props: BookScreenProps): HTMLInputElement {
  const field = el('input', 'book-top__title');
  field.type = 'text';
  field.spellcheck = false;
  field.autocomplete = 'off';
  field.setAttribute('aria-label', 'Manuscript title');
  field.dataset.focusKey = 'title';
  field.value = cardTitle(props.book.book);
  onCommittedChange(field, (title) => props.callbacks.onTitleChange(title), {
    enterLeaves: true,
    escapeReverts: true,
    // a field taken away by the next render hands its text to the new one instead
    retired: () => field.dataset.retired !== undefined,
  });
  return field;
}

function topBar(props: BookScreenProps): HTMLElement {
  const { callbacks, space } = props;
  const bar = el('header', 'book-top');

  const left = el('div', 'book-top__left');
  const lockup = brandLockup('horizontal-dark', LOCKUP_HEIGHT);
  lockup.classList.add('book-top__lockup');
  const back = button('book-top__back', '', 'back', () => callbacks.onBack());
  back.append(el('span', 'book-top__arrow', '\u2190'), ' Library');
  left.append(lockup, back);

  const centre = el('div', 'book-top__centre');
  const crumbs = el('div', 'book-top__crumbs');
  for (const part of ['\u00b7', spaceTitle(space), '\u00b7', spaceInfo(space).hint]) crumbs.append(el('span', 'book-top__crumb', part));
  centre.append(titleField(props), crumbs);

  const right = el('div', 'book-top__right');
  if (space === 'material') right.append(button('book-top__text-btn', 'Desk settings', 'desk-settings', () => callbacks.onDeskSettings()));
  right.append(button('book-top__primary', 'To the typewriter', 'type', () => callbacks.onType()));

  bar.append(left, centre, right);
  return bar;
}

function railItem(info: SpaceInfo, props: BookScreenProps): HTMLButtonElement {
  const active = isActiveItem(info, props.space, props.leaf);
  const item = button(`rail__item${active ? ' is-active' : ''}`, '', `rail-${info.space}`, () => {
    if (info.leaf !== undefined) props.callbacks.onManuscriptLeaf(info.leaf);
    else props.callbacks.onSpace(info.space);
  });
  item.dataset.space = info.space;
  item.title = info.hint;
  if (active) item.setAttribute('aria-current', 'page');
  item.append(el('span', 'rail__label', railLabel(info, props.cutCount)), el('span', 'rail__hint', info.hint));
  return item;
}

/** Up and down arrows walk the rail's items, wrapping at the ends. */
function walkWithArrows(rail: HTMLElement): void {
  rail.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    const items = [...rail.querySelectorAll<HTMLElement>('.rail__item')];
    const at = items.indexOf(document.activeElement as HTMLElement);
    if (at < 0) return;
    event.preventDefault();
    const step = event.key === 'ArrowDown' ? 1 : -1;
    items[(at + step + items.length) % items.length]!.focus();
  });
}

function rail(props: BookScreenProps): HTMLElement {
  const nav = el('nav', 'rail');
  nav.setAttribute('aria-label', 'Spaces');
  const upper = el('div', 'rail__group');
  upper.append(...UPPER_SPACES.map((info) => railItem(info, props)));
  const manuscript = el('div', 'rail__group rail__group--manuscript');
  manuscript.setAttribute('role', 'group');
  const heading = el('div', 'rail__heading', MANUSCRIPT_HEADING);
  heading.id = 'rail-manuscript-heading';
  manuscript.setAttribute('aria-labelledby', heading.id);
  manuscript.append(heading, ...MANUSCRIPT_SPACES.map((info) => railItem(info, props)));
  nav.append(upper, manuscript);
  walkWithArrows(nav);
  return nav;
}

/**
 * Retires the title field of the previous render, so that being taken away (which blurs
 * it) commits nothing, and gives back its text when the writer was still typing it.
 */
function retireTitleField(root: HTMLElement): { value: string; start: number | null; end: number | null } | null {
  const field = root.querySelector<HTMLInputElement>('.book-top__title');
  if (!field) return null;
  field.dataset.retired = '';
  if (document.activeElement !== field) return null;
  return { value: field.value, start: field.selectionStart, end: field.selectionEnd };
}

export function renderBookScreen(root: HTMLElement, props: BookScreenProps): void {
  const focused = document.activeElement instanceof HTMLElement && root.contains(document.activeElement) ? document.activeElement.dataset.focusKey : undefined;
  const typing = retireTitleField(root);
  // what the previous render of the root left outside it (a view's window listeners)
  replaceViewCleanup(root, null);
  closeCardMenu();
  root.replaceChildren();

  const view = SPACE_VIEWS[props.space];
  const screen = el('div', 'book-screen');
  screen.dataset.space = props.space;
  const main = el('main', `book-main book-main--${view.surface}`);
  main.dataset.space = props.space;
  main.setAttribute('aria-label', spaceTitle(props.space));
  screen.append(topBar(props), rail(props), main);
  root.append(screen);

  const teardown = view.render(main, props);
  if (teardown) replaceViewCleanup(root, teardown);

  // A render follows most of the writer's actions; the focus stays where the keyboard left it,
  // and a title still being typed stays as it is until the writer leaves the field.
  if (typing) {
    const field = root.querySelector<HTMLInputElement>('.book-top__title')!;
    field.value = typing.value;
    field.setSelectionRange(typing.start, typing.end);
  }
  if (focused) root.querySelector<HTMLElement>(`[data-focus-key="${focused}"]`)?.focus();
}
