// One batch of engine events becomes sound, drawing and bookkeeping, in the order the
// engine reported them. The dispatch never waits: motions and the automatic eject run
// on after it returns.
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

export function createDispatch(targets: DispatchTargets): (events: readonly EngineEvent[]) => void {
  const { engine, view, sound } = targets;
  return (events) => {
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
            view.rebuild(engine);
            redrawPending = false;
          } else {
            view.addStrike(event.row, event.col, event.strike);
          }
          break;
        case 'escaped':
          view.applyTransform(engine, true);
          break;
        case 'erased':
        case 'rowShifted':
          redrawPending = true;
          break;
        case 'backspaced':
          sound.playBackspace();
          view.applyTransform(engine, true);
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
          view.applyTransform(engine, false, true);
          break;
        case 'lineFeed':
          if (!hasReturn) view.applyTransform(engine, false, true);
          break;
        case 'returned':
          sound.playReturn();
          view.setBellLit(false);
          void view.carriageReturn(engine);
          break;
        case 'paperInserted':
          view.rebuild(engine);
          break;
        case 'paperEjected':
          sound.playEject();
          view.rebuild(engine);
          break;
        case 'marginReleased':
        case 'shift':
          break;
      }
    }
    if (redrawPending) view.rebuild(engine);
    view.endMarkToggle(engine.isLoose());
    view.layoutChrome(engine);
    targets.setWordCount(countWords(sheetText(engine.sheet)));
    const feedsForward = events.some((event) => event.type === 'lineFeed' || (event.type === 'platen' && event.direction === 1));
    if (feedsForward && targets.isTypewriterShown()) targets.autoEject();
  };
}
