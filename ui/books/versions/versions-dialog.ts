// "Earlier versions…" of a sheet card: the versions the book keeps of the card's sheet,
// each with the date and time it was kept and its first line, the one chosen shown as it
// was typed, and the way to bring it back as a sheet of its own beside the sheet. The
// box is drawn again from its state on every change; it reads the versions through the
// loader it is given and changes nothing itself.
import { PageGrid, type PageGridJSON } from '../../core';
import { paintSheet, sheetImageSize } from '../../machine';
import type { SheetRecord } from '../../model';
import { el } from '../elements';
import { overlayActions, overlayBox, overlayButton, type OverlayLayer } from '../overlay';

export const VERSIONS_TEXTS = {
  heading: 'Earlier versions',
  intro: 'Each is the sheet as it was before it changed. Restoring one makes a new sheet beside this one; this sheet stays as it is.',
  restore: 'Restore as a new sheet',
  close: 'Close',
  loading: 'Loading\u2026',
  none: 'No earlier versions of this sheet yet.',
  unreadable: 'The earlier versions could not be read.',
  blank: 'Blank sheet',
} as const;

/** One kept version: when it was kept, and the sheet as it was. */
export interface SheetVersion {
  id: string;
  savedAt: number;
  /** The version another computer saved while this one changed the sheet too. */
  fromElsewhere?: true;
  sheet: SheetRecord;
}

/** What marks a version that came from another computer. */
export const FROM_ELSEWHERE = 'From another computer';

export interface VersionsDialogProps {
  /** The card's sheets, in order; a stack offers each of its sheets. */
  sheetIds: readonly string[];
  load(sheetId: string): Promise<SheetVersion[]>;
  /** How the page types: the preview is drawn with the machine's typeface and pitch. */
  typeface: string;
  charWidth: number;
  onRestore(sheetId: string, version: SheetVersion): void;
}

/** Width in pixels at which a preview is drawn (the frame shows it at its own width); the sheet keeps its proportions. */
const PREVIEW_WIDTH = 720;

function parts(ms: number, options: Intl.DateTimeFormatOptions): Record<string, string> {
  const found: Record<string, string> = {};
  for (const part of new Intl.DateTimeFormat('en-US', options).formatToParts(ms)) found[part.type] = part.value;
  return found;
}

/** "Dec 14, 2025" */
export function versionDate(ms: number): string {
  const p = parts(ms, { month: 'short', day: 'numeric', year: 'numeric' });
  return `${p.month} ${p.day}, ${p.year}`;
}

/** "09:05:30 AM": versions a few seconds apart are told apart. */
export function versionTime(ms: number): string {
  const p = parts(ms, { hour: '2-digit', minute: '2-digit', second: '2-digit', hour12: true });
  return `${p.hour}:${p.minute}:${p.second} ${(p.dayPeriod ?? '').toUpperCase()}`;
}

function gridOf(sheet: SheetRecord): PageGrid {
  return PageGrid.fromJSON(sheet.sheet as unknown as PageGridJSON);
}

/** The first typed line of a version, or "Blank sheet". */
export function versionFirstLine(sheet: SheetRecord): string {
  const grid = gridOf(sheet);
  for (const row of grid.filledRows().sort((a, b) => a - b)) {
    const text = grid.lineText(row).trim();
    if (text !== '') return text;
  }
  return VERSIONS_TEXTS.blank;
}

function preview(version: SheetVersion, props: VersionsDialogProps): HTMLElement {
  const figure = el('figure', 'versions__preview');
  const grid = gridOf(version.sheet);
  const size = sheetImageSize(grid, props.charWidth);
  const scale = PREVIEW_WIDTH / size.width;
  const canvas = el('canvas', 'versions__page');
  canvas.width = Math.round(size.width * scale);
  canvas.height = Math.round(size.height * scale);
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', `The sheet as it was on ${versionDate(version.savedAt)} at ${versionTime(version.savedAt)}`);
  const context = canvas.getContext('2d');
  if (context) {
    context.scale(scale, scale);
    paintSheet(context, grid, props.charWidth, props.typeface);
  }
  // A long sheet scrolls within the frame; the frame is a stop of its own so that the arrow
  // keys can scroll it in every engine (Chromium would make it one on its own, WebKit not).
  const frame = el('div', 'versions__frame');
  frame.tabIndex = 0;
  frame.setAttribute('role', 'region');
  frame.setAttribute('aria-label', 'Preview');
  frame.append(canvas);
  const when = `${versionDate(version.savedAt)}, ${versionTime(version.savedAt)}`;
  figure.append(frame, el('figcaption', 'versions__caption muted', version.fromElsewhere ? `${FROM_ELSEWHERE}, kept ${when}` : when));
  return figure;
}

interface DialogState {
  sheetIndex: number;
  versions: SheetVersion[] | null;
  failed: boolean;
  chosen: number;
}

/** Opens the box over the screen; Escape or "Close" closes it. */
export function openVersionsDialog(layer: OverlayLayer, props: VersionsDialogProps): HTMLElement {
  const heading = el('h2', 'ol-heading', VERSIONS_TEXTS.heading);
  const box = overlayBox('versions', heading);
  const state: DialogState = { sheetIndex: 0, versions: null, failed: false, chosen: 0 };
  let loading = 0;

  const restore = overlayButton(VERSIONS_TEXTS.restore, 'primary', () => {
    const version = state.versions?.[state.chosen];
    const sheetId = props.sheetIds[state.sheetIndex];
    if (version && sheetId) props.onRestore(sheetId, version);
  });
  const close = overlayButton(VERSIONS_TEXTS.close, 'plain', () => layer.hide());
  const body = el('div', 'versions__body');

  const choose = (index: number, focus: boolean): void => {
    state.chosen = index;
    draw();
    if (focus) body.querySelector<HTMLElement>('[role="option"][aria-selected="true"]')?.focus();
  };

  const list = (versions: SheetVersion[]): HTMLElement => {
    const options = el('ul', 'versions__list');
    options.setAttribute('role', 'listbox');
    options.setAttribute('aria-label', 'Versions, newest first');
    versions.forEach((version, index) => {
      const option = el('li', 'versions__option');
      option.setAttribute('role', 'option');
      option.setAttribute('aria-selected', String(index === state.chosen));
      option.tabIndex = index === state.chosen ? 0 : -1;
      option.dataset.versionId = version.id;
      option.append(
        el('span', 'versions__date', versionDate(version.savedAt)),
        el('span', 'versions__time', versionTime(version.savedAt)),
        el('span', 'versions__line', version.fromElsewhere ? `${FROM_ELSEWHERE}: ${versionFirstLine(version.sheet)}` : versionFirstLine(version.sheet)),
      );
      option.addEventListener('click', () => choose(index, true));
      options.append(option);
    });
    options.addEventListener('keydown', (event) => {
      const moves: Record<string, number> = { ArrowDown: state.chosen + 1, ArrowUp: state.chosen - 1, Home: 0, End: versions.length - 1 };
      const to = moves[event.key];
      if (to === undefined) return;
      event.preventDefault();
      event.stopPropagation();
      choose(Math.max(0, Math.min(versions.length - 1, to)), true);
    });
    return options;
  };

  const draw = (): void => {
    const { versions } = state;
    body.replaceChildren();
    restore.disabled = !versions || versions.length === 0;
    if (state.failed) body.append(el('p', 'versions__empty muted', VERSIONS_TEXTS.unreadable));
    else if (!versions) body.append(el('p', 'versions__empty muted', VERSIONS_TEXTS.loading));
    else if (versions.length === 0) body.append(el('p', 'versions__empty muted', VERSIONS_TEXTS.none));
    else body.append(list(versions), preview(versions[state.chosen]!, props));
  };

  const load = (index: number): void => {
    const sheetId = props.sheetIds[index];
    if (sheetId === undefined) return;
    state.sheetIndex = index;
    state.versions = null;
    state.failed = false;
    state.chosen = 0;
    const mine = ++loading;
    draw();
    props.load(sheetId).then(
      (versions) => {
        if (mine !== loading) return;
        state.versions = versions;
        const hadFocus = box.contains(document.activeElement) && document.activeElement !== close;
        draw();
        if (!hadFocus && versions.length > 0) choose(0, true);
      },
      () => {
        if (mine !== loading) return;
        state.failed = true;
        draw();
      },
    );
  };

  box.append(heading, el('p', 'versions__intro muted', VERSIONS_TEXTS.intro));
  if (props.sheetIds.length > 1) {
    const tabs = el('div', 'versions__sheets');
    tabs.setAttribute('role', 'group');
    tabs.setAttribute('aria-label', 'Sheet of the stack');
    props.sheetIds.forEach((_id, index) => {
      const tab = overlayButton(`Sheet ${index + 1}`, 'plain', () => {
        for (const other of tabs.children) other.setAttribute('aria-pressed', String(other === tab));
        load(index);
      });
      tab.classList.add('versions__sheet');
      tab.setAttribute('aria-pressed', String(index === 0));
      tabs.append(tab);
    });
    box.append(tabs);
  }
  box.append(body, overlayActions(close, restore));
  layer.show(box, { dismissOnBackdrop: true });
  load(0);
  return box;
}
