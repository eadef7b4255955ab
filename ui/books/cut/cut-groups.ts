import { compareCutEntries, type CutEntry, type CutOrigin, type DeskItem, type LegacyNote, type SheetRecord } from '../../model';

// Removed items as the Cut view lays them out: newest first, the sheets removed by one
// action (same origin, same time) together as one group.

export type CutGroup =
  | { kind: 'sticker'; entryId: string; item: DeskItem }
  | { kind: 'note'; entryId: string; note: LegacyNote }
  | { kind: 'sheets'; entryIds: string[]; sheets: SheetRecord[] }
  /** An entry this version does not know how to restore; shown so that nothing is hidden, never restored. */
  | { kind: 'other'; entryId: string; text: string };

interface SheetEntry {
  id: string;
  kind: 'sheet';
  origin: CutOrigin;
  cutAt: number;
  payload: SheetRecord;
}

function payloadText(payload: unknown): string {
  const text = payload && typeof payload === 'object' ? (payload as { text?: unknown }).text : undefined;
  return typeof text === 'string' ? text : '';
}

export function cutGroups(entries: readonly CutEntry[]): CutGroup[] {
  const sorted = [...entries].sort(compareCutEntries);
  const taken = new Set<CutEntry>();
  const groups: CutGroup[] = [];
  for (const entry of sorted) {
    if (taken.has(entry)) continue;
    taken.add(entry);
    if (entry.kind === 'sticker') groups.push({ kind: 'sticker', entryId: entry.id, item: entry.payload });
    else if (entry.kind === 'note') groups.push({ kind: 'note', entryId: entry.id, note: entry.payload });
    else if (entry.kind === 'sheet') {
      const together = sorted.filter(
        (other): other is SheetEntry =>
          other.kind === 'sheet' && (other === entry || !taken.has(other)) && other.origin === entry.origin && other.cutAt === entry.cutAt,
      );
      for (const other of together) taken.add(other);
      groups.push({ kind: 'sheets', entryIds: together.map((other) => other.id), sheets: together.map((other) => other.payload) });
    } else {
      const unknown = entry as { id: string; payload?: unknown };
      groups.push({ kind: 'other', entryId: unknown.id, text: payloadText(unknown.payload) });
    }
  }
  return groups;
}
