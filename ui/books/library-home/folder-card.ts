// One manuscript as a paper folder with its caption underneath.
import { captionCounts, type LibraryCard } from './cards';
import { captionDateTime } from './dates';
import { el } from './dom';
import { folderArt } from './folder-art';
import { folderColour, isDarkFolder } from './folder-colour';
import { openFolderMenu, type FolderMenuItem } from './folder-menu';

export interface FolderCardOptions {
  card: LibraryCard;
  number: number;
  shelved: boolean;
  /** Unique in the document; the folder's drawing and caption are named by it. */
  key: string;
  onOpen(): void;
  menuItems: readonly FolderMenuItem[];
}

export function folderCard(options: FolderCardOptions): HTMLLIElement {
  const { card, number, shelved, key } = options;
  const colour = folderColour(card.id);
  const item = el('li', 'lib-card');
  if (shelved) item.classList.add('lib-card--shelf');
  if (card.isContinue && !shelved) item.classList.add('lib-card--continue');

  const folder = el('button', `lib-folder lib-folder--${colour}`);
  folder.type = 'button';
  if (isDarkFolder(colour)) folder.classList.add('lib-folder--dark');
  folder.dataset.bookId = card.id;
  folder.dataset.colour = colour;
  folder.setAttribute('aria-haspopup', 'menu');
  folder.setAttribute('aria-expanded', 'false');
  folder.title = card.title;

  const tape = el('span', 'lib-folder__tape', card.title.trim() || 'untitled');
  const numberTag = el('span', 'lib-folder__number', `№ ${number}`);
  folder.append(folderArt(`lib-grad-${key}`), tape, numberTag);
  if (card.isContinue && !shelved) folder.append(el('span', 'lib-folder__stamp', 'In progress'));

  const caption = el('div', 'lib-card__caption');
  caption.id = `lib-caption-${key}`;
  caption.append(
    el('p', 'lib-card__counts', captionCounts(card)),
    el('p', 'lib-card__when', Number.isFinite(card.updatedAt) && card.updatedAt > 0 ? captionDateTime(card.updatedAt) : ''),
  );
  folder.setAttribute('aria-describedby', caption.id);

  folder.addEventListener('click', () => options.onOpen());
  folder.addEventListener('contextmenu', (event) => {
    event.preventDefault();
    openFolderMenu(folder, event.clientX, event.clientY, options.menuItems);
  });
  folder.addEventListener('keydown', (event) => {
    if (event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)) {
      event.preventDefault();
      // From the keyboard the menu opens where a pointer would have been: on the tape.
      const box = tape.getBoundingClientRect();
      openFolderMenu(folder, box.left + 12, box.bottom + 4, options.menuItems);
    }
  });

  item.append(folder, caption);
  return item;
}
