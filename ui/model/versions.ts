import { newId } from './ids';
import type { SheetOrder, SheetRecord } from './records';
import { stackRunInLists, type StackLookup } from './stacks';

// An earlier version of a sheet brought back: never over the sheet, always as a sheet of
// its own beside it, so that what the sheet holds now stays as it is.

/** The earlier version as a new sheet: its grid as it was then, a new id, no machine state, no stack. */
export function sheetFromVersion(version: SheetRecord, originalId: string, now: number = Date.now()): SheetRecord {
  return {
    ...structuredClone(version),
    id: newId(),
    createdAt: now,
    completedAt: now,
    machine: null,
    variantOf: originalId,
    ejectedAt: now,
    stackId: null,
  };
}

/**
 * Files a sheet right after another in the list that holds it, and after the whole stack
 * that one lies in, so that the stack stays one run. Null when no list holds the other.
 */
export function fileBeside(order: SheetOrder, besideId: string, sheetId: string, stackOf: StackLookup): SheetOrder | null {
  const lists = [order.unsorted, ...Object.values(order.byScene)];
  const holder = lists.find((list) => list.includes(besideId));
  if (!holder) return null;
  const run = stackRunInLists([holder], besideId, stackOf);
  const after = holder.indexOf(run[run.length - 1]!);
  const placed = [...holder.slice(0, after + 1), sheetId, ...holder.slice(after + 1)];
  if (holder === order.unsorted) return { ...order, unsorted: placed };
  const key = Object.keys(order.byScene).find((chapter) => order.byScene[chapter] === holder)!;
  return { ...order, byScene: { ...order.byScene, [key]: placed } };
}
