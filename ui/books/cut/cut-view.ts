import { itemRotation, sheetRecordText, STICKER_COLORS, STICKER_SIZE, type CutEntry, type SheetRecord } from '../../model';
import { cardMenuItem, closeCardMenu, fillPreview, onCardMenuRequest, openCardMenu, previewLines, sheetCard, stackCardSize } from '../cards';
import { el, replaceViewCleanup } from '../elements';
import { gridDesk } from '../sheet-grid';
import { cutGroups, type CutGroup } from './cut-groups';

export interface CutCallbacks {
  onRestoreCuts(cutEntryIds: string[]): void;
}

/** The text of a removed sheet as it was kept; null when the kept record cannot be read. */
function keptText(sheet: SheetRecord | null | undefined): string | null {
  try {
    return sheet && sheet.sheet ? sheetRecordText(sheet) : null;
  } catch {
    return null;
  }
}

function offerRestore(item: HTMLElement, entryIds: string[], callbacks: CutCallbacks): void {
  const restore = () => callbacks.onRestoreCuts([...entryIds]);
  item.addEventListener('dblclick', restore);
  item.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.target !== item) return;
    event.preventDefault();
    restore();
  });
  onCardMenuRequest(item, (place) => {
    openCardMenu(place, 'Removed item', (menu) => menu.append(cardMenuItem('Restore', restore)));
  });
}

function noteCard(entryId: string, text: unknown, color: string | undefined, restorable: boolean, callbacks: CutCallbacks): HTMLElement {
  const item = el('div', 'cut-item cut-note');
  item.tabIndex = 0;
  item.dataset.entryId = entryId;
  item.style.width = `${STICKER_SIZE.width}px`;
  item.style.height = `${STICKER_SIZE.height}px`;
  item.style.transform = `rotate(${itemRotation(entryId)}deg)`;
  item.style.setProperty('--note-color', color && /^#[0-9a-f]{3,8}$/i.test(color) ? color : STICKER_COLORS[0]);
  item.append(el('div', 'cut-note__header', 'Note…'), el('div', 'cut-note__text', typeof text === 'string' ? text : ''));
  if (restorable) offerRestore(item, [entryId], callbacks);
  else item.classList.add('is-unknown');
  return item;
}

function sheetsItem(group: Extract<CutGroup, { kind: 'sheets' }>, callbacks: CutCallbacks): HTMLElement {
  const firstEntry = group.entryIds[0]!;
  // an entry whose kept sheet has no id still shows, under its own id
  const ids = group.sheets.map((sheet, i) => (typeof sheet?.id === 'string' && sheet.id !== '' ? sheet.id : group.entryIds[i]!));
  const texts = new Map(ids.map((id, i) => [id, keptText(group.sheets[i])]));
  const stackId = ids.length >= 2 ? firstEntry : null;
  const card = sheetCard({
    sheetIds: ids,
    stackId,
    singleClass: 'unsorted-card',
    stackClass: 'unsorted-stack',
    previewClass: 'unsorted-preview',
    loadPreview: (sheetId, box) => {
      const text = texts.get(sheetId);
      if (text !== null && text !== undefined) fillPreview(box, previewLines(text));
    },
    // a double-click on the card restores the whole group; the item's own handler covers the rest of it
    callbacks: { onOpenSheet: () => callbacks.onRestoreCuts([...group.entryIds]) },
  });
  const item = el('div', 'cut-item cut-sheets');
  item.dataset.entryIds = group.entryIds.join(' ');
  const size = stackCardSize(stackId ? ids.length : 1);
  item.style.width = `${size.width}px`;
  item.style.height = `${size.height}px`;
  item.style.transform = `rotate(${itemRotation(ids[0] ?? firstEntry)}deg)`;
  item.append(card);
  item.addEventListener('dblclick', (event) => {
    if (!(event.target as Element).closest('.sheet-card')) callbacks.onRestoreCuts([...group.entryIds]);
  });
  onCardMenuRequest(item, (place) => {
    openCardMenu(place, 'Removed sheets', (menu) => menu.append(cardMenuItem('Restore', () => callbacks.onRestoreCuts([...group.entryIds]))));
  });
  return item;
}

/** Cut: the removed items of the book, each of which can be restored. */
export function renderCut(host: HTMLElement, cutList: readonly CutEntry[], callbacks: CutCallbacks): () => void {
  closeCardMenu();
  const groups = cutGroups(cutList);
  if (groups.length === 0) {
    const empty = el('div', 'sheet-grid-view cut-view cut-view--empty');
    empty.append(el('p', 'muted cut-empty', 'Empty.'));
    host.replaceChildren(empty);
    replaceViewCleanup(host, null);
    return () => undefined;
  }
  const desk = gridDesk('cut-view sheet-grid-view', groups.length);
  desk.viewport.setAttribute('aria-label', 'Removed items');
  groups.forEach((group, index) => {
    let item: HTMLElement;
    if (group.kind === 'sheets') item = sheetsItem(group, callbacks);
    else if (group.kind === 'sticker') item = noteCard(group.entryId, group.item?.text ?? '', group.item?.color, true, callbacks);
    else if (group.kind === 'note') item = noteCard(group.entryId, group.note?.text ?? '', undefined, true, callbacks);
    else item = noteCard(group.entryId, group.text, undefined, false, callbacks);
    desk.place(item, index);
    desk.canvas.append(item);
  });
  host.replaceChildren(desk.viewport);
  const cleanup = () => {
    desk.stop();
    closeCardMenu();
  };
  replaceViewCleanup(host, cleanup);
  return cleanup;
}
