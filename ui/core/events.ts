// What a machine operation did, in order. The engine only reports; whoever called it
// draws, sounds and saves from these records.
import type { Strike } from './grid';

export type PlatenDirection = 1 | -1;

export type EngineEvent =
  | { type: 'struck'; row: number; col: number; strike: Strike; noPaper: boolean }
  | { type: 'escaped'; col: number }
  | { type: 'locked' }
  | { type: 'rowShifted'; row: number }
  | { type: 'backspaced'; col: number }
  | { type: 'erased'; row: number; col: number }
  | { type: 'bell' }
  | { type: 'lineFeed'; row: number }
  | { type: 'returned'; col: number }
  | { type: 'platen'; row: number; half: boolean; direction: PlatenDirection }
  | { type: 'paperInserted' }
  | { type: 'paperEjected' }
  | { type: 'marginReleased' }
  | { type: 'shift'; down: boolean; locked: boolean };

export type EngineEventType = EngineEvent['type'];

/** The event of one type, for handlers that narrow by `type`. */
export type EngineEventOf<T extends EngineEventType> = Extract<EngineEvent, { type: T }>;
