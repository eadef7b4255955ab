// The library home: every manuscript as a folder on the desk, the book last worked on,
// a folder for a new book and the shelf. Rebuilt from what it is given on every call.
import { brandLockup, makersBadge } from '../brand';
import type { LibraryHomeCallbacks } from './callbacks';
import { folderNumber, type ContinueCard, type LibraryCard } from './cards';
import { continueCardElement } from './continue-card';
import { el, keyHint, textButton } from './dom';
import { folderCard } from './folder-card';
import { closeFolderMenus, type FolderMenuItem } from './folder-menu';

export interface LibraryView {
  mainCards: LibraryCard[];
  shelfCards: LibraryCard[];
  countsLine: string;
  continueCard: ContinueCard | null;
}

export interface LibraryOptions {
  openWebsite(): void;
}

function header(callbacks: LibraryHomeCallbacks): HTMLElement {
  const bar = el('header', 'lib-bar');
  const nav = el('nav', 'lib-bar__actions');
  nav.setAttribute('aria-label', 'Library');
  const search = textButton('Search', 'lib-link', 'search', () => callbacks.onSearch());
  search.append(keyHint('Ctrl+K'));
  search.setAttribute('aria-keyshortcuts', 'Control+K');
  nav.append(
    search,
    textButton('Settings', 'lib-link', 'settings', () => callbacks.onSettings()),
    textButton('About', 'lib-link', 'about', () => callbacks.onAbout()),
    textButton('Open text…', 'lib-link', 'import', () => callbacks.onImportText()),
  );
  bar.append(brandLockup('horizontal-dark', 52), nav);
  return bar;
}

function newBookCard(callbacks: LibraryHomeCallbacks): HTMLLIElement {
  const item = el('li', 'lib-card lib-card--new');
  const button = el('button', 'lib-new');
  button.type = 'button';
  button.dataset.action = 'new';
  button.setAttribute('aria-label', 'New manuscript');
  button.setAttribute('aria-keyshortcuts', 'Control+N');
  button.append(el('span', 'lib-new__plus', '+'));
  button.firstElementChild!.setAttribute('aria-hidden', 'true');
  button.addEventListener('click', () => callbacks.onNew());
  const caption = el('div', 'lib-card__caption lib-new__caption');
  caption.append(el('span', 'lib-new__label', 'New book'), keyHint('Ctrl+N'));
  caption.setAttribute('aria-hidden', 'true');
  item.append(button, caption);
  return item;
}

function mainMenu(id: string, callbacks: LibraryHomeCallbacks): FolderMenuItem[] {
  return [
    { label: 'Rename', action: 'rename', run: () => callbacks.onRename(id) },
    { label: 'Move to shelf', action: 'shelve', run: () => callbacks.onShelve(id) },
    { label: 'Desk', action: 'material', run: () => callbacks.onMaterial(id) },
    { label: 'Manuscript', action: 'read', run: () => callbacks.onRead(id) },
  ];
}

function shelfMenu(id: string, callbacks: LibraryHomeCallbacks): FolderMenuItem[] {
  return [{ label: 'Return to desk', action: 'restore', run: () => callbacks.onRestore(id) }];
}

function folderGrid(cards: readonly LibraryCard[], shelved: boolean, callbacks: LibraryHomeCallbacks): HTMLUListElement {
  const grid = el('ul', shelved ? 'lib-grid lib-grid--shelf' : 'lib-grid');
  cards.forEach((card, index) => {
    grid.append(
      folderCard({
        card,
        number: folderNumber(card, cards),
        shelved,
        key: `${shelved ? 'shelf' : 'main'}-${index}`,
        onOpen: () => callbacks.onOpen(card.id),
        menuItems: shelved ? shelfMenu(card.id, callbacks) : mainMenu(card.id, callbacks),
      }),
    );
  });
  return grid;
}

function notes(): HTMLElement {
  const box = el('div', 'lib-notes');
  const path = el('p', 'lib-notes__path');
  path.append(
    'Path: library → ',
    el('b', '', 'Title page'),
    ' → ',
    el('b', '', 'Desk'),
    ' → ',
    el('b', '', 'Manuscript'),
    ' → typewriter.',
  );
  box.append(el('p', '', 'All manuscripts live in the workspace folder on this computer.'), path);
  return box;
}

export function renderLibrary(root: HTMLElement, view: LibraryView, callbacks: LibraryHomeCallbacks, options: LibraryOptions): void {
  closeFolderMenus(root.ownerDocument);
  const screen = el('div', 'lib');
  const main = el('main', 'lib-main');
  const heading = el('h1', 'lib-heading', 'What shall we type today?');
  const counts = el('p', 'lib-counts', view.countsLine);
  main.append(heading, counts);
  if (view.continueCard) main.append(continueCardElement(view.continueCard, () => callbacks.onContinue()));

  const desk = folderGrid(view.mainCards, false, callbacks);
  desk.prepend(newBookCard(callbacks));
  desk.setAttribute('aria-label', 'Manuscripts');
  main.append(desk);

  if (view.shelfCards.length > 0) {
    const shelf = el('section', 'lib-shelf');
    const shelfHeading = el('h2', 'lib-shelf__heading', 'Shelf');
    shelfHeading.id = 'lib-shelf-heading';
    shelf.setAttribute('aria-labelledby', shelfHeading.id);
    shelf.append(shelfHeading, folderGrid(view.shelfCards, true, callbacks));
    main.append(shelf);
  }

  const footer = el('footer', 'lib-footer');
  footer.append(notes(), makersBadge(24, () => options.openWebsite()));
  main.append(footer);
  screen.append(header(callbacks), main);
  root.replaceChildren(screen);
}
