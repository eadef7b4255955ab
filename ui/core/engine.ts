// The mechanical model of the machine: carriage, margins, spacing, paper, ribbon, bell
// and platen. Operations run to completion and report what happened as events; the
// engine never draws, plays or saves anything itself.
import { DEFAULT_SHEET_ROWS, PageGrid, SHEET_COLS, type PageGridJSON, type Strike, type StrikeColor } from './grid';
import { CORRECTION_OPACITY, inkOpacity, rhythmWeight, strikeJitter } from './imperfection';
import type { EngineEvent, PlatenDirection } from './events';

export type PrintMode = 'hard' | 'live';
export type RibbonColor = StrikeColor;
export type LineSpacing = 1 | 1.5 | 2;

/** Columns the margin release adds beyond the right margin. */
export const MARGIN_RELEASE_COLS = 6;
/** The bell rings this many columns before the right margin. */
export const BELL_COLS_BEFORE_MARGIN = 8;
/** The last rows of a sheet, where the paper is loose and strikes drift down. */
export const LOOSE_ROWS = 3;
export const END_PAGE_DRIFT_PER_ROW = 0.35;
export const RIBBON_WEAR_PER_STRIKE = 0.00035;
export const MIN_PAGE_ROWS = 12;

/** The engine state stored with a sheet; keys in this order. */
export interface MachineSnapshot {
  row: number;
  col: number;
  leftMargin: number;
  rightMargin: number;
  lineSpacing: LineSpacing;
  shiftLocked: boolean;
  marginReleased: boolean;
  hasPaper: boolean;
  paperFeed: number;
  ribbonColor: RibbonColor;
  ribbonWear: number;
  machineSeed: number;
  sheet: PageGridJSON;
}

export interface EjectedSheet {
  sheet: PageGrid;
  events: EngineEvent[];
}

function blankStrike(char: string): Strike {
  return { char, weight: 0, dx: 0, dy: 0, rot: 0, opacity: 0, color: 'black' };
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

export class TypewriterEngine {
  printMode: PrintMode = 'hard';
  row = 6;
  col = 10;
  leftMargin = 10;
  rightMargin = 75;
  lineSpacing: LineSpacing = 1;
  shiftLocked = false;
  marginReleased = false;
  hasPaper = true;
  paperFeed = 6;
  ribbonColor: RibbonColor = 'black';
  ribbonWear = 0;
  machineSeed = 1947;
  sheet: PageGrid;
  pageRows: number;
  bellRungThisLine = false;
  lastStrikeAt = 0;

  constructor(sheet?: PageGrid) {
    this.sheet = sheet ?? new PageGrid(SHEET_COLS, DEFAULT_SHEET_ROWS);
    this.pageRows = this.sheet.rows;
  }

  rightLimit(): number {
    return this.marginReleased ? Math.min(this.sheet.cols, this.rightMargin + MARGIN_RELEASE_COLS) : this.rightMargin;
  }

  pastBottom(): boolean {
    return this.row >= this.sheet.rows;
  }

  canAdvance(): boolean {
    return !this.pastBottom() && this.col < this.rightLimit();
  }

  isLoose(): boolean {
    return this.hasPaper && this.row >= this.sheet.rows - LOOSE_ROWS;
  }

  endPageDrift(): number {
    return this.isLoose() ? (this.row - (this.sheet.rows - LOOSE_ROWS)) * END_PAGE_DRIFT_PER_ROW : 0;
  }

  maybeBell(): EngineEvent | null {
    if (this.bellRungThisLine) return null;
    if (this.col < this.rightMargin - BELL_COLS_BEFORE_MARGIN) return null;
    this.bellRungThisLine = true;
    return { type: 'bell' };
  }

  strikeRibbonColor(): RibbonColor {
    return this.printMode === 'live' && this.ribbonColor === 'correction' ? 'black' : this.ribbonColor;
  }

  needsLiveShiftAt(col: number): boolean {
    if (this.sheet.hasContent(this.row, col)) return true;
    const limit = this.rightLimit();
    for (let c = col + 1; c < limit; c++) {
      if (this.sheet.hasContent(this.row, c)) return true;
    }
    return false;
  }

  strike(char: string, time = 0): EngineEvent[] {
    if (!this.hasPaper) {
      return [{ type: 'struck', row: this.row, col: this.col, strike: blankStrike(char), noPaper: true }];
    }
    if (!this.canAdvance()) return [{ type: 'locked' }];
    const events: EngineEvent[] = [];
    if (this.printMode === 'live' && this.needsLiveShiftAt(this.col)) {
      if (!this.sheet.shiftRowRight(this.row, this.col, this.rightLimit())) return [{ type: 'locked' }];
      events.push({ type: 'rowShifted', row: this.row });
    }
    const weight = rhythmWeight(time, this.lastStrikeAt);
    this.lastStrikeAt = time;
    const jitter = strikeJitter(this.machineSeed, char);
    const wear = Math.min(1, this.ribbonWear);
    const color = this.strikeRibbonColor();
    const strike: Strike = {
      char,
      weight,
      dx: jitter.dx,
      dy: jitter.dy + this.endPageDrift(),
      rot: jitter.rot,
      opacity: color === 'correction' ? CORRECTION_OPACITY : inkOpacity(weight, wear),
      color,
    };
    this.sheet.imprint(this.row, this.col, strike);
    this.ribbonWear = Math.min(1, this.ribbonWear + RIBBON_WEAR_PER_STRIKE);
    events.push({ type: 'struck', row: this.row, col: this.col, strike, noPaper: false });
    this.col += 1;
    events.push({ type: 'escaped', col: this.col });
    const bell = this.maybeBell();
    if (bell) events.push(bell);
    return events;
  }

  space(): EngineEvent[] {
    if (!this.canAdvance()) return [{ type: 'locked' }];
    const events: EngineEvent[] = [];
    // Without paper there is no line to push aside; the carriage just moves.
    if (this.printMode === 'live' && this.hasPaper && this.needsLiveShiftAt(this.col)) {
      if (!this.sheet.shiftRowRight(this.row, this.col, this.rightLimit())) return [{ type: 'locked' }];
      events.push({ type: 'rowShifted', row: this.row });
    }
    this.col += 1;
    events.push({ type: 'escaped', col: this.col });
    const bell = this.maybeBell();
    if (bell) events.push(bell);
    return events;
  }

  backspace(): EngineEvent[] {
    if (this.printMode !== 'live' || !this.hasPaper) {
      this.col = Math.max(0, this.col - 1);
      this.marginReleased = false;
      return [{ type: 'backspaced', col: this.col }];
    }
    if (this.col <= 0) {
      this.col = 0;
      this.marginReleased = false;
      return [{ type: 'backspaced', col: 0 }];
    }
    this.col -= 1;
    this.marginReleased = false;
    const limit = this.rightLimit();
    const events: EngineEvent[] = [{ type: 'backspaced', col: this.col }];
    if (this.sheet.erase(this.row, this.col).length > 0) events.push({ type: 'erased', row: this.row, col: this.col });
    this.sheet.shiftRowLeft(this.row, this.col, limit);
    events.push({ type: 'rowShifted', row: this.row });
    return events;
  }

  deleteForward(): EngineEvent[] {
    if (this.printMode !== 'live' || !this.hasPaper) return [];
    const limit = this.rightLimit();
    const events: EngineEvent[] = [];
    if (this.sheet.erase(this.row, this.col).length > 0) events.push({ type: 'erased', row: this.row, col: this.col });
    this.sheet.shiftRowLeft(this.row, this.col, limit);
    events.push({ type: 'rowShifted', row: this.row });
    this.marginReleased = false;
    return events;
  }

  moveCaret(delta: number): EngineEvent[] {
    if (this.printMode !== 'live') return [];
    const limit = this.rightLimit();
    this.col = clamp(this.col + delta, 0, limit);
    this.marginReleased = false;
    return [{ type: 'escaped', col: this.col }];
  }

  carriageReturn(): EngineEvent[] {
    this.row = clamp(this.row + this.lineSpacing, 0, this.sheet.rows);
    this.col = this.leftMargin;
    this.bellRungThisLine = false;
    this.marginReleased = false;
    return [
      { type: 'lineFeed', row: this.row },
      { type: 'returned', col: this.col },
    ];
  }

  platen(direction: PlatenDirection, half = false): EngineEvent[] {
    const step = half ? 0.5 * this.lineSpacing : this.lineSpacing;
    this.row = clamp(this.row + direction * step, 0, this.sheet.rows);
    if (direction > 0 && this.hasPaper) this.paperFeed = Math.max(this.paperFeed, this.row);
    this.bellRungThisLine = false;
    return [{ type: 'platen', row: this.row, half, direction }];
  }

  insertPaper(): EngineEvent[] {
    this.sheet = new PageGrid(this.sheet.cols, this.pageRows);
    this.hasPaper = true;
    this.#toTopOfSheet();
    this.bellRungThisLine = false;
    this.marginReleased = false;
    return [{ type: 'paperInserted' }];
  }

  ejectPaper(): EjectedSheet | null {
    if (!this.hasPaper) return null;
    const removed = this.sheet.clone();
    this.sheet = new PageGrid(SHEET_COLS, this.pageRows);
    this.hasPaper = false;
    this.#toTopOfSheet();
    return { sheet: removed, events: [{ type: 'paperEjected' }] };
  }

  releaseMargin(): EngineEvent[] {
    this.marginReleased = true;
    return [{ type: 'marginReleased' }];
  }

  setShiftLocked(value: boolean): EngineEvent[] {
    this.shiftLocked = value;
    return [{ type: 'shift', down: value, locked: value }];
  }

  /**
   * Fits the sheet in the machine to a new page height. A sheet that holds strikes the
   * new height has no room for (a taller imported sheet on a smaller page) keeps its own
   * height: shrinking it would drop typed text at the next save. New sheets still get
   * the page height.
   */
  setPageRows(count: number): void {
    const target = Math.max(MIN_PAGE_ROWS, count);
    if (target === this.pageRows && this.sheet.rows === target) return;
    this.pageRows = target;
    const resized = new PageGrid(SHEET_COLS, target);
    let everyCellFits = true;
    this.sheet.forEachCell((row, col) => {
      if (!resized.inRange(row, col)) everyCellFits = false;
    });
    if (!everyCellFits) return;
    this.sheet.forEachCell((row, col, strikes) => {
      for (const strike of strikes) resized.imprint(row, col, strike);
    });
    this.sheet = resized;
    if (this.row >= target) this.row = target - 1;
  }

  snapshot(): MachineSnapshot {
    return { ...this.machineState(), sheet: this.sheet.toJSON() };
  }

  /** The snapshot without its sheet: cheap enough to take after every few keys. */
  machineState(): Omit<MachineSnapshot, 'sheet'> {
    return {
      row: this.row,
      col: this.col,
      leftMargin: this.leftMargin,
      rightMargin: this.rightMargin,
      lineSpacing: this.lineSpacing,
      shiftLocked: this.shiftLocked,
      marginReleased: this.marginReleased,
      hasPaper: this.hasPaper,
      paperFeed: this.paperFeed,
      ribbonColor: this.ribbonColor,
      ribbonWear: this.ribbonWear,
      machineSeed: this.machineSeed,
    };
  }

  restore(snapshot: MachineSnapshot): void {
    this.row = snapshot.row;
    this.col = snapshot.col;
    this.leftMargin = snapshot.leftMargin;
    this.rightMargin = snapshot.rightMargin;
    this.lineSpacing = snapshot.lineSpacing;
    this.shiftLocked = snapshot.shiftLocked;
    this.marginReleased = snapshot.marginReleased;
    this.hasPaper = snapshot.hasPaper;
    this.paperFeed = snapshot.paperFeed;
    this.ribbonColor = snapshot.ribbonColor;
    this.ribbonWear = snapshot.ribbonWear;
    this.machineSeed = snapshot.machineSeed;
    this.sheet = PageGrid.fromJSON(snapshot.sheet);
    this.bellRungThisLine = false;
  }

  #toTopOfSheet(): void {
    this.row = 0;
    this.col = this.leftMargin;
    this.paperFeed = 0;
  }
}
