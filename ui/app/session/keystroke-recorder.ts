// What the keys changed on the sheet in the machine goes to the open book's keystroke
// log a few times a second: each batch of engine events only notes the cells it struck or
// erased (and the rows whose cells it moved), and a timer hands those, as they then read,
// to the store. A save takes the rows
// not yet handed over first, so that its record and the log meet exactly.
import type { EngineEvent, PageGrid } from '../../core';
import { sessionBook, type SessionContext } from './session-context';

/** How long changes gather before they go to the log: a few times a second, never per key. */
export const KEYSTROKE_INTERVAL_MS = 250;

export interface KeystrokeRecorder {
  /** After every batch of engine events. */
  observe(events: readonly EngineEvent[]): void;
  /**
   * Hands over what is gathered now; the number of the last change handed over for the
   * sheet in the machine (0 when none), for the save that takes the sheet at this moment.
   */
  cut(): number;
}

interface Tracked {
  folder: string;
  sheetId: string;
  grid: PageGrid;
  /** Number of the last change of this sheet handed over. */
  lastSeq: number;
}

export interface RecorderTimers {
  setTimeout(callback: () => void, ms: number): unknown;
}

export function createKeystrokeRecorder(ctx: SessionContext, timers: RecorderTimers = globalThis): KeystrokeRecorder {
  const { state, machine } = ctx;
  const { engine } = machine;
  let tracked: Tracked | null = null;
  const rows = new Set<number>();
  /** Struck or erased cells, by row and column. */
  const cells = new Map<number, Set<number>>();
  let moved = false;
  let timer = false;

  const handOver = (): void => {
    const at = tracked;
    if (!at || (rows.size === 0 && cells.size === 0 && !moved)) return;
    const store = state.store;
    const single = [...cells].filter(([row]) => !rows.has(row)).flatMap(([row, cols]) => [...cols].map((col) => ({ row, col, strikes: at.grid.get(row, col) })));
    const change = {
      rows: [...rows].map((row) => ({ row, cells: at.grid.cellsInRow(row) })),
      ...(single.length > 0 ? { cells: single } : {}),
      // the machine stands for this sheet only while the sheet is in it
      ...(engine.sheet === at.grid && engine.hasPaper ? { machine: engine.machineState() } : {}),
    };
    rows.clear();
    cells.clear();
    moved = false;
    const seq = store?.recordKeystrokes(at.folder, at.sheetId, change) ?? null;
    if (seq !== null) at.lastSeq = seq;
  };

  const follow = (): Tracked | null => {
    const found = sessionBook(state);
    const sheetId = found?.session.liveSheetId;
    if (!found || !sheetId || !engine.hasPaper) return null;
    if (tracked && tracked.folder === found.folder && tracked.sheetId === sheetId && tracked.grid === engine.sheet) return tracked;
    // the sheet changed (an eject, another sheet put in): what was gathered belongs to the one before
    handOver();
    const sameSheet = tracked && tracked.folder === found.folder && tracked.sheetId === sheetId;
    tracked = { folder: found.folder, sheetId, grid: engine.sheet, lastSeq: sameSheet ? tracked!.lastSeq : 0 };
    return tracked;
  };

  const observe = (events: readonly EngineEvent[]): void => {
    if (events.length === 0) return;
    const at = follow();
    if (!at) {
      handOver();
      return;
    }
    for (const event of events) {
      if ((event.type === 'struck' && !event.noPaper) || event.type === 'erased') {
        const cols = cells.get(event.row);
        if (cols) cols.add(event.col);
        else cells.set(event.row, new Set([event.col]));
      } else if (event.type === 'rowShifted') {
        rows.add(event.row);
      }
    }
    moved = true;
    if (timer) return;
    timer = true;
    timers.setTimeout(() => {
      timer = false;
      handOver();
    }, KEYSTROKE_INTERVAL_MS);
  };

  return {
    observe,
    cut: () => {
      const at = follow();
      handOver();
      return at?.lastSeq ?? 0;
    },
  };
}
