// What one frame of the machine shows and sounds for the batches of engine events that
// came in since the frame before. The engine has already taken every key in order; a frame
// only has to show where that left the sheet. Sounds are merged: each kind is heard once a
// frame, so keys that were held up on their way (a burst, a held key, a busy machine) sound
// as one strike instead of a queue of noises that goes on after the writer has stopped.
import type { EngineEvent, EngineEventOf, PlatenDirection } from '../../core';

/** The noise a key makes besides its events': the space bar's, or the backspace sound of Delete and the caret keys. */
export type KeySound = 'space' | 'backspace';

/** One dispatch: the events of one engine operation, and the key's own noise if any. */
export interface DispatchedBatch {
  events: readonly EngineEvent[];
  keySound?: KeySound;
}

export type SoundCall =
  | { kind: 'strike'; char: string }
  | { kind: 'noPaper' }
  | { kind: 'space' }
  | { kind: 'backspace' }
  | { kind: 'locked' }
  | { kind: 'bell' }
  | { kind: 'platen'; direction: PlatenDirection; half: boolean }
  | { kind: 'return' }
  | { kind: 'eject' };

/** The paper motions of the machine view, by what asked for them. */
export type CarriageMotion = 'step' | 'lineMove' | 'return';

export interface FramePicture {
  /** One sound per kind, in the order the kinds first came. */
  sounds: SoundCall[];
  /** Strikes to draw, in order; none when the sheet is drawn again as a whole. */
  strikes: EngineEventOf<'struck'>[];
  /** A cell was erased or shifted, or the paper changed: the sheet is drawn again from the engine. */
  rebuild: boolean;
  /** The last motion asked for after the last redraw, which places the paper without motion. */
  motion: CarriageMotion | null;
  /** How many carriage and paper moves the batches made: more than one means the paper is behind the keys. */
  moves: number;
}

export function framePicture(batches: readonly DispatchedBatch[]): FramePicture {
  const sounds = new Map<SoundCall['kind'], SoundCall>();
  const sound = (call: SoundCall): void => {
    if (!sounds.has(call.kind)) sounds.set(call.kind, call);
  };
  const strikes: EngineEventOf<'struck'>[] = [];
  let rebuild = false;
  let motion: CarriageMotion | null = null;
  let moves = 0;
  const move = (next: CarriageMotion): void => {
    motion = next;
    moves++;
  };
  for (const { events, keySound } of batches) {
    const hasReturn = events.some((event) => event.type === 'returned');
    for (const event of events) {
      switch (event.type) {
        case 'struck':
          if (event.noPaper) {
            sound({ kind: 'noPaper' });
            break;
          }
          sound({ kind: 'strike', char: event.strike.char });
          strikes.push(event);
          break;
        case 'escaped':
          move('step');
          break;
        case 'erased':
        case 'rowShifted':
          rebuild = true;
          break;
        case 'backspaced':
          sound({ kind: 'backspace' });
          move('step');
          break;
        case 'locked':
          sound({ kind: 'locked' });
          break;
        case 'bell':
          sound({ kind: 'bell' });
          break;
        case 'platen':
          sound({ kind: 'platen', direction: event.direction, half: event.half });
          move('lineMove');
          break;
        case 'lineFeed':
          // the return's own motion turns the platen first
          if (!hasReturn) move('lineMove');
          break;
        case 'returned':
          sound({ kind: 'return' });
          move('return');
          break;
        case 'paperEjected':
          sound({ kind: 'eject' });
          rebuild = true;
          motion = null;
          break;
        case 'paperInserted':
          rebuild = true;
          motion = null;
          break;
        case 'marginReleased':
        case 'shift':
          break;
      }
    }
    if (keySound) sound({ kind: keySound });
  }
  return { sounds: [...sounds.values()], strikes: rebuild ? [] : strikes, rebuild, motion, moves };
}
