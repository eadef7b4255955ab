// The outline of a book: parts and chapters, each chapter with the strip of its sheets.
// Rebuilt from the open book, the focus and the set of open rows on every render; every
// change the writer makes, opening and closing rows too, is reported through the book
// screen's callbacks.
import {
  chaptersOf,
  deskSheetIds,
  groupSheetsByStack,
  moveStructureNode,
  sheetRecordText,
  topLevelNodes,
  type SheetRecord,
  type StructureMove,
  type StructureNode,
} from '../../model';
import { addMenu, el, previewLines, sheetCard, sheetPreviewLoader, type PreviewLoader } from '../cards';
import { replaceViewCleanup } from '../elements';
import type { BookScreenProps, BookViewCallbacks, StructureFocus } from '../shared';
import { showMessageBox, showPickDialog, type PickRow } from './dialogs';
import { NODE_BLOCK, nodeSortables } from './node-drag';
import { sheetSortables } from './sheet-drag';
import { chapterParent, isSelectableBook, SELECT_CHAPTER_MESSAGE, targetChapter } from './targets';
import { pendingTitles, titleField } from './title-field';

export const EMPTY_STRUCTURE = 'Empty so far. Add a part or a chapter.';
export const NO_UNSORTED_SHEETS = 'No sheets in Unsorted.';
export const NO_DESK_SHEETS = 'No sheets on the desk.';

const ADD_ITEMS = [
  { action: 'part', label: 'Part' },
  { action: 'chapter', label: 'Chapter' },
  { action: 'sheet', label: 'Sheet' },
  { action: 'unsorted', label: 'From unsorted' },
  { action: 'desk', label: 'From the desk' },
  { action: 'import', label: 'From a file' },
] as const;


interface ViewContext {
  props: BookScreenProps;
  /** The rows shown open. */
  expanded: ReadonlySet<string>;
  previews: PreviewLoader;
  redraw(focus: StructureFocus, expanded: ReadonlySet<string>): void;
}

function sheetCountLabel(count: number): string {
  return count === 1 ? '1 sheet' : `${count} sheets`;
}

function bar(ctx: ViewContext, node: StructureNode, focus: StructureFocus, focused: boolean, extra?: HTMLElement): HTMLElement {
  const { callbacks } = ctx.props;
  const kind = node.kind === 'part' ? 'part' : 'scene';
  const open = ctx.expanded.has(node.id);
  const row = el('div', `structure-bar structure-bar--${kind}${focused ? ' is-focused' : ''}${open ? ' is-open' : ''}`);
  const chevron = el('button', 'structure-bar__chevron');
  chevron.type = 'button';
  chevron.setAttribute('aria-label', 'Expand');
  chevron.setAttribute('aria-expanded', String(open));
  chevron.dataset.focusKey = `structure-chevron-${node.id}`;
  chevron.addEventListener('click', (event) => {
    event.stopPropagation();
    const expanded = new Set(ctx.expanded);
    if (expanded.has(node.id)) expanded.delete(node.id);
    else expanded.add(node.id);
    callbacks.onStructExpandedChange(expanded);
    callbacks.onStructFocusChange(focus);
    ctx.redraw(focus, expanded);
  });
  const handle = el('span', 'structure-bar__handle');
  // a picture of a grip: the pointer's way to move the block; the keys' way is on the bar
  handle.setAttribute('role', 'img');
  handle.setAttribute('aria-label', 'Drag');
  handle.title = node.kind === 'part' ? MOVE_PART_HINT : MOVE_CHAPTER_HINT;
  row.append(chevron, titleField(node.id, kind, node.title, (id, title) => callbacks.onStructureTitleChange(id, title)));
  if (extra) row.append(extra);
  row.append(handle);
  row.addEventListener('click', (event) => {
    if ((event.target as Element).closest('.structure-bar__handle')) return;
    callbacks.onStructFocusChange(focus);
  });
  moveNodeByKeys(ctx, node, row);
  return row;
}

export const MOVE_PART_HINT = 'Drag, or Alt+\u2191 and Alt+\u2193 on the title';
export const MOVE_CHAPTER_HINT = 'Drag, or Alt+\u2191 and Alt+\u2193 on the title; Alt+\u2190 out of its part, Alt+\u2192 into the part above';

const MOVE_KEYS: Readonly<Record<string, StructureMove>> = { ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'out', ArrowRight: 'in' };

/**
 * The keyboard's way to do what a drag of the handle does, from the bar's title or chevron.
 * The render that follows gives the focus back to the same field, so the keys can go on.
 */
function moveNodeByKeys(ctx: ViewContext, node: StructureNode, row: HTMLElement): void {
  row.addEventListener('keydown', (event) => {
    const move = MOVE_KEYS[event.key];
    if (!event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || !move) return;
    // Alt+Left and Alt+Right mean back and forward to the web view: never in this bar
    event.preventDefault();
    event.stopPropagation();
    const moved = moveStructureNode(ctx.props.book.structure, node.id, move);
    if (!moved) return;
    // a chapter put into a closed part would vanish with the focus: the part opens
    const partId = moved.find((candidate) => candidate.id === node.id)?.parentId;
    if (partId && !ctx.expanded.has(partId)) ctx.props.callbacks.onStructExpandedChange(new Set([...ctx.expanded, partId]));
    ctx.props.callbacks.onStructureChange(moved);
  });
}

/** The chapters in the order the outline shows them: each part's, and those outside parts where they stand. */
function chaptersShown(nodes: readonly StructureNode[]): StructureNode[] {
  return topLevelNodes(nodes).flatMap((node) => (node.kind === 'part' ? chaptersOf(nodes, node.id) : [node]));
}

/**
 * The keyboard's way to do what a drag does: Alt+Down moves the focused card (a sheet or a
 * stack) to the end of the next chapter of the outline, Alt+Up to the previous one.
 */
function moveCardByKeys(ctx: ViewContext, chapter: StructureNode, box: HTMLElement): void {
  box.addEventListener('keydown', (event) => {
    const card = event.target as HTMLElement;
    if (!event.altKey || (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') || !card.classList.contains('sheet-card')) return;
    const chapters = chaptersShown(ctx.props.book.structure);
    const to = chapters[chapters.findIndex((node) => node.id === chapter.id) + (event.key === 'ArrowDown' ? 1 : -1)];
    event.preventDefault();
    event.stopPropagation();
    const ids = (card.dataset.sheetIds ?? card.dataset.sheetId ?? '').split(' ').filter(Boolean);
    if (to && ids.length > 0) ctx.props.callbacks.onMoveSheetInStructure(ids, to.id, null);
  });
}

function strip(ctx: ViewContext, chapter: StructureNode, open: boolean): HTMLElement {
  const { props } = ctx;
  const { callbacks } = props;
  const box = el('div', `structure-strip${open ? '' : ' is-collapsed'}`);
  box.dataset.chapterId = chapter.id;
  box.setAttribute('aria-label', `Sheets of ${chapter.title}`);
  if (!open) return box;
  moveCardByKeys(ctx, chapter, box);
  const ids = props.book.order.byScene[chapter.id] ?? [];
  const groups = groupSheetsByStack(ids, (id) => callbacks.getSheetStackId(id));
  for (const [index, group] of groups.entries()) {
    const next = groups[index + 1];
    box.append(
      sheetCard({
        sheetIds: group.sheetIds,
        stackId: group.kind === 'stack' ? group.stackId : null,
        singleClass: 'structure-card',
        stackClass: 'structure-card structure-card--stack',
        previewClass: 'structure-card__preview',
        loadPreview: (sheetId, preview) => ctx.previews.load(sheetId, preview),
        callbacks: {
          onOpenSheet: (sheetId) => callbacks.onOpenStructureSheet(sheetId, chapter.id),
          onUnstack: (stackId, sheetIds) => callbacks.onUnstackSheets(stackId, sheetIds),
          onCutSheets: (sheetIds) => callbacks.onCutSheets(sheetIds, 'Structure'),
          onExportSheets: (sheetIds, format) => callbacks.onExportSheets(sheetIds, format),
          onEarlierVersions: (ids) => callbacks.onEarlierVersions(ids),
          onGlueToNext: next ? () => callbacks.onGlueSheets(group.sheetIds, next.sheetIds) : undefined,
        },
      }),
    );
  }
  return box;
}

function chapterBlock(ctx: ViewContext, chapter: StructureNode, partId: string | null, focus: StructureFocus): HTMLElement {
  const block = el('section', `${NODE_BLOCK} structure-chapter`);
  block.dataset.nodeId = chapter.id;
  block.dataset.kind = 'scene';
  const open = ctx.expanded.has(chapter.id);
  const count = (ctx.props.book.order.byScene[chapter.id] ?? []).length;
  const counter = el('span', 'structure-bar__count', count > 0 ? sheetCountLabel(count) : '');
  block.append(bar(ctx, chapter, { partId, chapterId: chapter.id }, focus.chapterId === chapter.id, counter), strip(ctx, chapter, open));
  return block;
}

function partBlock(ctx: ViewContext, part: StructureNode, focus: StructureFocus): { block: HTMLElement; body: HTMLElement } {
  const block = el('section', `${NODE_BLOCK} structure-part`);
  block.dataset.nodeId = part.id;
  block.dataset.kind = 'part';
  const chapters = chaptersOf(ctx.props.book.structure, part.id);
  const counter = el('span', 'structure-bar__count', chapters.length === 1 ? '1 chapter' : chapters.length > 0 ? `${chapters.length} chapters` : '');
  const body = el('div', `structure-part__body${ctx.expanded.has(part.id) ? '' : ' is-collapsed'}`);
  body.dataset.container = 'part';
  body.dataset.partId = part.id;
  if (ctx.expanded.has(part.id)) for (const chapter of chapters) body.append(chapterBlock(ctx, chapter, part.id, focus));
  block.append(bar(ctx, part, { partId: part.id, chapterId: null }, focus.partId === part.id && focus.chapterId === null, counter), body);
  return { block, body };
}

async function loadAll(props: BookScreenProps, ids: readonly string[]): Promise<Map<string, SheetRecord>> {
  const folder = props.book.book.folderName;
  const records = new Map<string, SheetRecord>();
  for (const id of ids) {
    const sheet = await props.store.loadSheet(folder, id).catch(() => null);
    if (sheet) records.set(id, sheet);
  }
  return records;
}

async function pickFromUnsorted(props: BookScreenProps, chapterId: string): Promise<void> {
  const ids = props.book.order.unsorted;
  if (ids.length === 0) return showMessageBox(NO_UNSORTED_SHEETS);
  // the stacks are read from the records themselves, loaded afresh
  const records = await loadAll(props, ids);
  const rows: PickRow[] = groupSheetsByStack(ids, (id) => records.get(id)?.stackId ?? null).map((group) => ({
    sheetIds: group.sheetIds,
    stack: group.kind === 'stack',
  }));
  showPickDialog({
    heading: 'From unsorted',
    note: 'Pick sheets for the chapter.',
    rows,
    readSheet: async (id) => records.get(id) ?? null,
    sheetText: sheetRecordText,
    onAdd: (sheetIds) => props.callbacks.onAssignUnsortedSheets(sheetIds, chapterId),
  });
}

function pickFromDesk(props: BookScreenProps, chapterId: string): void {
  const papers = props.book.desk.items.filter((item) => item.kind === 'paper' && item.sheetId);
  if (papers.length === 0) return showMessageBox(NO_DESK_SHEETS);
  const folder = props.book.book.folderName;
  showPickDialog({
    heading: 'From the desk',
    note: 'Pick sheets for the chapter. Objects stay on the desk.',
    rows: papers.map((item) => {
      const sheetIds = deskSheetIds(item);
      return { sheetIds, stack: sheetIds.length > 1 };
    }),
    readSheet: (id) => props.store.loadSheet(folder, id),
    sheetText: sheetRecordText,
    onAdd: (sheetIds) => props.callbacks.onAssignUnsortedSheets(sheetIds, chapterId),
  });
}

function chooseAdd(props: BookScreenProps, focus: StructureFocus, action: string): void {
  const { callbacks, book } = props;
  if (action === 'part') return callbacks.onAddPart();
  if (action === 'chapter') {
    const parent = chapterParent(book.structure, focus);
    if ('refused' in parent) return showMessageBox(parent.refused);
    return callbacks.onAddChapter(parent.partId);
  }
  const chapterId = targetChapter(book.structure, focus);
  if (action === 'import') return callbacks.onImportTextFile(chapterId);
  if (chapterId === null) return showMessageBox(SELECT_CHAPTER_MESSAGE);
  if (action === 'sheet') return callbacks.onAddBlankSheet(chapterId);
  if (action === 'unsorted') return void pickFromUnsorted(props, chapterId);
  if (action === 'desk') return pickFromDesk(props, chapterId);
}

function draw(host: HTMLElement, props: BookScreenProps, focus: StructureFocus, titleFocus: string | null): void {
  // what the previous render installed: sortable lists, menu listeners, the preview watcher
  replaceViewCleanup(host, null);
  host.querySelector(':scope > .structure-view')?.remove();

  const previews = sheetPreviewLoader(
    (id) => props.store.loadSheet(props.book.book.folderName, id),
    (sheet) => previewLines(sheetRecordText(sheet)),
  );
  const ctx: ViewContext = {
    props,
    expanded: props.expanded,
    previews,
    redraw: (next, expanded) => draw(host, { ...props, expanded }, next, null),
  };
  const structure = props.book.structure;
  const view = el('div', `structure-view${isSelectableBook(structure) ? ' is-selectable' : ''}`);
  const menu = addMenu(ADD_ITEMS, (action) => chooseAdd(props, focus, action), 'structure-view__add');
  const head = el('div', 'structure-view__head');
  head.append(menu.element);

  const tree = el('div', 'structure-tree');
  tree.dataset.container = 'tree';
  const partBodies: HTMLElement[] = [];
  const top = topLevelNodes(structure);
  for (const node of top) {
    if (node.kind === 'part') {
      const { block, body } = partBlock(ctx, node, focus);
      partBodies.push(body);
      tree.append(block);
    } else {
      tree.append(chapterBlock(ctx, node, null, focus));
    }
  }
  if (top.length === 0) tree.append(el('p', 'structure-tree__empty', EMPTY_STRUCTURE));
  view.append(head, tree);
  host.append(view);

  const destroyNodes = nodeSortables([tree, ...partBodies], structure, props.callbacks);
  const destroySheets = sheetSortables([...tree.querySelectorAll<HTMLElement>('.structure-strip')], props.callbacks);
  let frame = 0;
  if (titleFocus !== null) {
    frame = requestAnimationFrame(() => {
      const field = view.querySelector<HTMLInputElement>(`input.structure-bar__title[data-node-id="${CSS.escape(titleFocus)}"]`);
      field?.focus();
      field?.select();
    });
  }
  replaceViewCleanup(host, () => {
    cancelAnimationFrame(frame);
    destroyNodes();
    destroySheets();
    menu.destroy();
    previews.disconnect();
  });
}

/** The structure space's view; returns what removes the lists and listeners it installed. */
export function renderStructureView(host: HTMLElement, props: BookScreenProps): () => void {
  draw(host, props, props.focus, props.titleFocus);
  return () => replaceViewCleanup(host, null);
}

/**
 * Raises a title change for every part and chapter title the host shows with text in it,
 * so that a render or leaving the book never loses a title being typed.
 */
export function commitPendingStructureTitles(host: ParentNode, callbacks: Pick<BookViewCallbacks, 'onStructureTitleChange'>): void {
  for (const { nodeId, title } of pendingTitles(host)) callbacks.onStructureTitleChange(nodeId, title);
}
