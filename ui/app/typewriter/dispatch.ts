// One batch of engine events becomes sound, drawing and bookkeeping, in the order the
// engine reported them. Sound and ink go out at once; the rest of the picture (the
// carriage motion, the scale and stops, the page-end mark, the word counter) is brought
// up to date once, with the next animation frame, from the engine as it then stands. The
// newest motion asked for wins, as it would have cancelled the ones before it anyway. A
// key press then costs little more than its glyph, and keys faster than the frames start
// one motion per frame instead of one per key.
import { sheetText, type EngineEvent, type SoundEngine, type TypewriterEngine } from '../../core';
import type { MachineView } from '../../machine';

export interface DispatchTargets {
  engine: TypewriterEngine;
  view: MachineView;
  sound: Pick<SoundEngine, 'playStrike' | 'playNoPaper' | 'playBackspace' | 'playLocked' | 'playBell' | 'playPlaten' | 'playReturn' | 'playEject'>;
  /** Typing hides the panels. */
  hidePanels(): void;
  setWordCount(words: number): void;
  isTypewriterShown(): boolean;
  /** Ejects and feeds a fresh sheet when the carriage has passed the bottom. */
  autoEject(): void;
  /** Every batch changes the sheet in the machine: the automatic save is due (and the batch is recorded). */
  markDirty(events: readonly EngineEvent[]): void;
  /** Runs a callback before the next frame is drawn. */
  requestFrame(callback: () => void): void;
}

/** The paper motions of the machine view, by what asked for them. */
type CarriageMotion = 'step' | 'lineMove' | 'return';

function startMotion(view: MachineView, engine: TypewriterEngine, motion: CarriageMotion): void {
  if (motion === 'step') view.applyTransform(engine, true);
  else if (motion === 'lineMove') view.applyTransform(engine, false, true);
  else void view.carriageReturn(engine);
}

/** What `\s` matches in a regular expression, by UTF-16 code unit. */
function isWhiteSpace(code: number): boolean {
  if (code > 0x20 && code < 0xa0) return false;
  return (
    (code >= 0x09 && code <= 0x0d) ||
    code === 0x20 ||
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

/** Counts the pieces between runs of white space. It runs after every strike over the
 * whole sheet, so it walks the text once instead of building an array of its words. */
export function countWords(text: string): number {
  let words = 0;
  let inWord = false;
  for (let i = 0; i < text.length; i++) {
    const space = isWhiteSpace(text.charCodeAt(i));
    if (!space && !inWord) words++;
    inWord = !space;
  }
  return words;
}

export interface Dispatch {
  /** Sound, drawing and bookkeeping for one batch of engine events. */
  dispatch(events: readonly EngineEvent[]): void;
  /** Redraws the sheet and places the paper without motion, dropping any motion not yet started. */
  redraw(): void;
}

export function createDispatch(targets: DispatchTargets): Dispatch {
  const { engine, view, sound } = targets;
  let pendingMotion: CarriageMotion | null = null;
  let frameRequested = false;
  const updatePicture = (): void => {
    frameRequested = false;
    const motion = pendingMotion;
    pendingMotion = null;
    if (motion !== null) startMotion(view, engine, motion);
    view.endMarkToggle(engine.isLoose());
    view.layoutChrome(engine);
    targets.setWordCount(countWords(sheetText(engine.sheet)));
  };
  const requestPicture = (): void => {
    if (frameRequested) return;
    frameRequested = true;
    targets.requestFrame(updatePicture);
  };
  const move = (motion: CarriageMotion): void => {
    pendingMotion = motion;
    requestPicture();
  };
  // A redraw places the paper without motion, which cancels whatever motion was asked for.
  const redraw = (): void => {
    pendingMotion = null;
    view.rebuild(engine);
  };
  const dispatch = (events: readonly EngineEvent[]): void => {
    const hasReturn = events.some((event) => event.type === 'returned');
    let redrawPending = false;
    for (const event of events) {
      switch (event.type) {
        case 'struck':
          if (event.noPaper) {
            sound.playNoPaper();
            break;
          }
          sound.playStrike(event.strike.char);
          targets.hidePanels();
          if (redrawPending) {
            redraw();
            redrawPending = false;
          } else {
            view.addStrike(event.row, event.col, event.strike);
          }
          break;
        case 'escaped':
          move('step');
          break;
        case 'erased':
        case 'rowShifted':
          redrawPending = true;
          break;
        case 'backspaced':
          sound.playBackspace();
          move('step');
          break;
        case 'locked':
          sound.playLocked();
          if (engine.pastBottom()) targets.autoEject();
          break;
        case 'bell':
          sound.playBell();
          view.setBellLit(true);
          break;
        case 'platen':
          sound.playPlaten(event.direction, event.half);
          move('lineMove');
          break;
        case 'lineFeed':
          if (!hasReturn) move('lineMove');
          break;
        case 'returned':
          sound.playReturn();
          view.setBellLit(false);
          move('return');
          break;
        case 'paperInserted':
          redraw();
          break;
        case 'paperEjected':
          sound.playEject();
          redraw();
          break;
        case 'marginReleased':
        case 'shift':
          break;
      }
    }
    if (redrawPending) redraw();
    requestPicture();
    targets.markDirty(events);
    const feedsForward = events.some((event) => event.type === 'lineFeed' || (event.type === 'platen' && event.direction === 1));
    if (feedsForward && targets.isTypewriterShown()) targets.autoEject();
  };
  return { dispatch, redraw };
}
