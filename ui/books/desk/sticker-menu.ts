// The menu of a note card: its tags, the chapter it belongs near, its colour, the "Save"
// formats and "Move to cut". Changes apply at once and the menu stays open, so the
// writer can set several things in one visit.
import { STICKER_COLORS, visibleNodes, type DeskItem, type StructureNode } from '../../model';
import { appendCardFormatGroup, cardMenuItem, openCardMenu, type CardMenuPlace, type ExportFormat } from '../cards';
import { isTabKey } from '../../core';
import { captionedField } from '../elements';

export const UNLINKED = '\u2014 unlinked \u2014';

/** Tags as typed between commas: each trimmed, empty ones dropped. */
export function parseTags(text: string): string[] {
  return text
    .split(',')
    .map((tag) => tag.trim())
    .filter((tag) => tag !== '');
}

export interface StickerMenuActions {
  /** The card changed as given: redraw it and the threads, and report the change. */
  changed(change: Partial<Pick<DeskItem, 'tags' | 'nearSceneId' | 'color'>>): void;
  onExport(format: ExportFormat): void;
  onCut(): void;
}

const field = (caption: string, control: HTMLElement): HTMLLabelElement =>
  captionedField(caption, control, { field: 'sticker-menu__field', caption: 'card-menu__label' });

export function openStickerMenu(place: CardMenuPlace, item: DeskItem, structure: readonly StructureNode[], actions: StickerMenuActions): HTMLElement {
  return openCardMenu(place, 'Note', (menu) => {
    menu.classList.add('sticker-menu');
    const tags = document.createElement('input');
    tags.type = 'text';
    tags.className = 'sticker-menu__input';
    tags.value = item.tags.join(', ');
    tags.autocomplete = 'off';
    tags.spellcheck = false;
    tags.addEventListener('change', () => {
      const parsed = parseTags(tags.value);
      tags.value = parsed.join(', ');
      actions.changed({ tags: parsed });
    });
    tags.addEventListener('keydown', (event) => {
      // Enter commits the tags; the menu keeps its own arrow keys away from the field
      if (event.key === 'Enter') {
        event.preventDefault();
        tags.dispatchEvent(new Event('change'));
      }
      if (event.key !== 'Escape' && !isTabKey(event)) event.stopPropagation();
    });

    const chapter = document.createElement('select');
    chapter.className = 'sticker-menu__select';
    const none = new Option(UNLINKED, '');
    chapter.append(none);
    for (const node of visibleNodes(structure)) {
      if (node.kind !== 'scene') continue;
      chapter.append(new Option(node.title, node.id, false, node.id === item.nearSceneId));
    }
    if (!item.nearSceneId || !structure.some((node) => node.id === item.nearSceneId)) none.selected = !item.nearSceneId;
    chapter.addEventListener('change', () => {
      actions.changed({ nearSceneId: chapter.value === '' ? null : chapter.value });
    });
    chapter.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape' && !isTabKey(event)) event.stopPropagation();
    });

    const swatches = document.createElement('div');
    swatches.className = 'sticker-menu__swatches';
    swatches.setAttribute('role', 'group');
    swatches.setAttribute('aria-label', 'Colour');
    for (const colour of STICKER_COLORS) {
      const swatch = document.createElement('button');
      swatch.type = 'button';
      swatch.className = `sticker-menu__swatch${item.color === colour ? ' is-current' : ''}`;
      swatch.style.backgroundColor = colour;
      swatch.dataset.color = colour;
      swatch.setAttribute('role', 'menuitem');
      swatch.setAttribute('aria-label', colour);
      swatch.addEventListener('click', (event) => {
        event.stopPropagation();
        for (const other of swatches.children) other.classList.toggle('is-current', other === swatch);
        actions.changed({ color: colour });
      });
      swatches.append(swatch);
    }

    menu.append(field('Tags', tags), field('Structure', chapter), swatches);
    appendCardFormatGroup(menu, (format) => actions.onExport(format));
    menu.append(cardMenuItem('Move to cut', () => actions.onCut(), 'card-menu__item--warning'));
  });
}
