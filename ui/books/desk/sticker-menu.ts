// The menu of a note card: its tags, the chapter it belongs near, its colour, the "Save"
// formats and "Move to cut". Changes apply at once and the menu stays open, so the
// writer can set several things in one visit.
import { STICKER_COLORS, visibleNodes, type DeskItem, type StructureNode } from '../../model';
import { appendCardFormatGroup, cardMenuItem, openCardMenu, type CardMenuPlace, type ExportFormat } from '../cards';
import { isTabKey } from '../../core';
import { captionedField } from '../elements';

export const UNLINKED = '\u2014 unlinked \u2014';
export const THREAD_PROMPT = 'Tie or cut a thread\u2026';
export const TIE_GROUP = 'Tie a thread to';
export const CUT_GROUP = 'Cut the thread to';

/** Another item of the desk, as the thread field names it. */
export interface ThreadChoice {
  id: string;
  label: string;
  /** A thread runs between the note and this item already. */
  tied: boolean;
}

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
  /** The keyboard's way to what the edge dots do: the other items, read afresh each time. */
  threadChoices(): ThreadChoice[];
  onTie(otherId: string): void;
  onUntie(otherId: string): void;
}

/** Fills the thread field from the desk as it is now, back on its prompt. */
function fillThreads(select: HTMLSelectElement, choices: readonly ThreadChoice[]): void {
  const prompt = new Option(THREAD_PROMPT, '', true, true);
  prompt.disabled = true;
  const group = (label: string, tied: boolean): HTMLOptGroupElement | null => {
    const options = choices.filter((choice) => choice.tied === tied).map((choice) => new Option(choice.label, choice.id));
    if (options.length === 0) return null;
    const optgroup = document.createElement('optgroup');
    optgroup.label = label;
    optgroup.append(...options);
    return optgroup;
  };
  select.replaceChildren(prompt, ...[group(TIE_GROUP, false), group(CUT_GROUP, true)].filter((g): g is HTMLOptGroupElement => g !== null));
  select.disabled = choices.length === 0;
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

    const threads = document.createElement('select');
    threads.className = 'sticker-menu__threads';
    fillThreads(threads, actions.threadChoices());
    threads.addEventListener('change', () => {
      const chosen = actions.threadChoices().find((choice) => choice.id === threads.value);
      if (chosen?.tied) actions.onUntie(chosen.id);
      else if (chosen) actions.onTie(chosen.id);
      fillThreads(threads, actions.threadChoices());
    });
    threads.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape' && !isTabKey(event)) event.stopPropagation();
    });

    menu.append(field('Tags', tags), field('Structure', chapter), field('Threads', threads), swatches);
    appendCardFormatGroup(menu, (format) => actions.onExport(format));
    menu.append(cardMenuItem('Move to cut', () => actions.onCut(), 'card-menu__item--warning'));
  });
}
