import { newId } from './ids';
import { PAPER_COLOR, STICKER_COLORS, type DeskItem, type DeskItemKind } from './records';

export const PAPER_SIZE = { width: 123, height: 174 } as const;
export const STICKER_SIZE = { width: 256, height: 154 } as const;

/** The nominal box of an item, also for a stack that is drawn larger. */
export function deskItemSize(kind: DeskItemKind | string): { width: number; height: number } {
  return kind === 'paper' ? { ...PAPER_SIZE } : { ...STICKER_SIZE };
}

/** A small turn of at most three degrees either way that stays the same for the item on every run. */
export function itemRotation(id: string): number {
  let hash = 0;
  for (let i = 0; i < id.length; i += 1) hash = (Math.imul(hash, 31) + id.charCodeAt(i)) | 0;
  // Divide first, then subtract: the other order differs in the last bit for about half
  // the ids, and the turn written into a desk file must be the same wherever it was made.
  return (Math.abs(hash) % 601) / 100 - 3;
}

/** Items of older desks carry no turn; they get the one their id gives. */
export function withRotation<T extends Omit<DeskItem, 'rotation'> & { rotation?: unknown }>(
  item: T,
): T & { rotation: number } {
  if (typeof item.rotation === 'number') return item as T & { rotation: number };
  return { ...item, rotation: itemRotation(item.id) };
}

export function newSticker(
  x: number,
  y: number,
  color: string = STICKER_COLORS[0],
  now: number = Date.now(),
): DeskItem {
  const id = newId();
  return {
    id,
    kind: 'sticker',
    x,
    y,
    rotation: itemRotation(id),
    color,
    text: '',
    tags: [],
    nearSceneId: null,
    sheetId: null,
    createdAt: now,
  };
}

export function newPaper(x: number, y: number, sheetId: string, now: number = Date.now()): DeskItem {
  const id = newId();
  return {
    id,
    kind: 'paper',
    x,
    y,
    rotation: itemRotation(id),
    color: PAPER_COLOR,
    text: '',
    tags: [],
    nearSceneId: null,
    sheetId,
    createdAt: now,
  };
}
