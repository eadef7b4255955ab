// Two computers changed the same record: what each side added is kept. A list record
// keyed by ids is joined (this side's version of an item wins, the other side's items it
// lacks are added); the sheet order keeps every sheet either side filed. Records that are
// no such list (the book's own record) are not joined: the caller keeps the other text
// beside this one instead.
import type { Desk, Journal, SheetOrder, StructureNode } from '../model';
import { RecordFiles, nameInPath } from './layout';
import { encodeRecord } from './json-encoding';
import { deskShape, journalShape, sheetOrderShape, structureShape, type Shape } from './record-shapes';
import { soundRecord } from './record-files';

function joinById<T extends { id: string }>(mine: readonly T[], theirs: readonly T[]): T[] {
  const ids = new Set(mine.map((item) => item.id));
  return [...mine, ...theirs.filter((item) => !ids.has(item.id))];
}

export function mergeOrders(mine: SheetOrder, theirs: SheetOrder): SheetOrder {
  const filed = new Set([...mine.unsorted, ...Object.values(mine.byScene).flat()]);
  const merged: SheetOrder = { byScene: Object.fromEntries(Object.entries(mine.byScene).map(([scene, ids]) => [scene, [...ids]])), unsorted: [...mine.unsorted] };
  const add = (list: string[], ids: readonly string[]): void => {
    for (const id of ids) {
      if (filed.has(id)) continue;
      filed.add(id);
      list.push(id);
    }
  };
  for (const [scene, ids] of Object.entries(theirs.byScene)) add((merged.byScene[scene] ??= []), ids);
  add(merged.unsorted, theirs.unsorted);
  return merged;
}

export function mergeJournals(mine: Journal, theirs: Journal): Journal {
  return { ...mine, entries: joinById(mine.entries, theirs.entries).sort((a, b) => b.createdAt - a.createdAt) };
}

export function mergeDesks(mine: Desk, theirs: Desk): Desk {
  return { ...mine, items: joinById(mine.items, theirs.items), links: joinById(mine.links, theirs.links) };
}

export function mergeStructures(mine: StructureNode[], theirs: StructureNode[]): StructureNode[] {
  return joinById(mine, theirs);
}

/** Joins the two texts of one kind of record, or null when either is no sound record of it. */
type TextJoin = (mine: string, theirs: string) => unknown;

function joiner<T>(shape: Shape<T>, merge: (mine: T, theirs: T) => T): TextJoin {
  return (mine, theirs) => {
    const mineRecord = soundRecord(mine, shape);
    const theirRecord = soundRecord(theirs, shape);
    return mineRecord === null || theirRecord === null ? null : merge(mineRecord, theirRecord);
  };
}

const JOINS: Readonly<Record<string, TextJoin>> = {
  [RecordFiles.order]: joiner(sheetOrderShape, mergeOrders),
  [RecordFiles.journal]: joiner(journalShape, mergeJournals),
  [RecordFiles.desk]: joiner(deskShape, mergeDesks),
  [RecordFiles.structure]: joiner(structureShape, mergeStructures),
};

/**
 * The two texts of a record joined, or null when the record is not one that joins (or
 * either text is no sound record of it). The result is this side's text when the other
 * adds nothing.
 */
export function mergeRecordTexts(path: string, mine: string, theirs: string): string | null {
  const join = JOINS[nameInPath(path)];
  if (!join || path.includes(`/${RecordFiles.cut}/`)) return null;
  const merged = join(mine, theirs);
  if (merged === null) return null;
  const text = encodeRecord(merged);
  // this side's own text when the other adds nothing, so that it is recognised as written
  return text === encodeRecord(JSON.parse(mine)) ? mine : text;
}
