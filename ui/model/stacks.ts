import { newId } from './ids';
import type { SheetGroup } from './records';

/** Gives the stack a sheet belongs to, or null; built by the caller from loaded sheet records. */
export type StackLookup = (sheetId: string) => string | null | undefined;

export function groupSheetsByStack(ids: readonly string[], stackOf: StackLookup): SheetGroup[] {
  const groups: SheetGroup[] = [];
  let current: { kind: 'stack'; stackId: string; sheetIds: string[] } | null = null;
  for (const id of ids) {
    const stackId = stackOf(id) ?? null;
    if (stackId === null) {
      current = null;
      groups.push({ kind: 'single', sheetIds: [id] });
    } else if (current && current.stackId === stackId) {
      current.sheetIds.push(id);
    } else {
      current = { kind: 'stack', stackId, sheetIds: [id] };
      groups.push(current);
    }
  }
  return groups;
}

export function stackRunAround(list: readonly string[], id: string, stackOf: StackLookup): string[] {
  const index = list.indexOf(id);
  const stackId = stackOf(id) ?? null;
  if (index < 0 || stackId === null) return [id];
  let start = index;
  while (start > 0 && (stackOf(list[start - 1]) ?? null) === stackId) start -= 1;
  let end = index + 1;
  while (end < list.length && (stackOf(list[end]) ?? null) === stackId) end += 1;
  return list.slice(start, end);
}

export function stackRunInLists(lists: readonly (readonly string[])[], id: string, stackOf: StackLookup): string[] {
  const list = lists.find((candidate) => candidate.includes(id));
  return list ? stackRunAround(list, id, stackOf) : [id];
}

export function sheetsAfter(list: readonly string[], id: string): string[] {
  const index = list.indexOf(id);
  return index < 0 ? [] : list.slice(index + 1);
}

export function sheetsBefore(list: readonly string[], id: string): string[] {
  const index = list.indexOf(id);
  return index < 0 ? [] : list.slice(0, index);
}

/** The given sheets widened to their whole stacks within the list, in list order. */
export function expandToStacks(list: readonly string[], ids: readonly string[], stackOf: StackLookup): string[] {
  const loose = new Set<string>();
  const stacks = new Set<string>();
  for (const id of ids) {
    const stackId = stackOf(id) ?? null;
    if (stackId === null) loose.add(id);
    else stacks.add(stackId);
  }
  return list.filter((id) => {
    if (loose.has(id)) return true;
    const stackId = stackOf(id) ?? null;
    return stackId !== null && stacks.has(stackId);
  });
}

/** Gluing keeps the target's stack if it has one, so its sheets need not be rewritten. */
export function chooseStackId(
  targetIds: readonly string[],
  draggedIds: readonly string[],
  stackOf: StackLookup,
): string {
  for (const id of [...targetIds, ...draggedIds]) {
    const stackId = stackOf(id) ?? null;
    if (stackId !== null) return stackId;
  }
  return newId();
}

/** The list with the dragged sheets put right after the target sheets, where the target stood. */
export function placeGlued(
  list: readonly string[],
  targetIds: readonly string[],
  draggedIds: readonly string[],
): string[] {
  const targets = new Set(targetIds);
  const moving = new Set([...targetIds, ...draggedIds]);
  const rest = list.filter((id) => !moving.has(id));
  const firstTarget = list.findIndex((id) => targets.has(id));
  const insertAt =
    firstTarget < 0 ? rest.length : list.slice(0, firstTarget).filter((id) => !moving.has(id)).length;
  return [...rest.slice(0, insertAt), ...uniqueIds([...targetIds, ...draggedIds]), ...rest.slice(insertAt)];
}

// An id named both as target and as dragged must still appear once.
export function uniqueIds(ids: readonly string[]): string[] {
  return [...new Set(ids)];
}

/** A stack lookup over loaded sheet records; sheets it does not know are loose. */
export function stackLookupFrom(sheets: Iterable<{ id: string; stackId?: string | null }>): StackLookup {
  const stacks = new Map<string, string | null>();
  for (const sheet of sheets) stacks.set(sheet.id, sheet.stackId ?? null);
  return (sheetId) => stacks.get(sheetId) ?? null;
}
