// One batch of engine events becomes sound, drawing and bookkeeping. The bookkeeping (the
// store marked dirty, the automatic eject at the bottom of the sheet, the panels hidden by
// typing) happens at once, in the engine's order, so that the next key already meets the
// machine and the focus it would meet typed slowly. The picture (ink, the carriage motion, the scale and stops, the page-end mark,
// the word counter) and the sounds are brought up to date once per frame, from the engine
// as it then stands, for every batch that came in since the frame before.
import { sheetText, type EngineEvent, type SoundEngine, type TypewriterEngine } from '../../core';
import type { MachineView } from '../../machine';
import { framePicture, type CarriageMotion, type DispatchedBatch, type KeySound, type SoundCall } from './frame-batch';
import { createFrameSchedule } from './frame-schedule';

export interface DispatchTargets {
  engine: TypewriterEngine;
  view: MachineView;
  sound: Pick<SoundEngine, 'playStrike' | 'playNoPaper' | 'playSpace' | 'playBackspace' | 'playLocked' | 'playBell' | 'playPlaten' | 'playReturn' | 'playEject'>;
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
  setTimer(callback: () => void, ms: number): void;
  /** The page's clock, the one key time stamps are given in. */
  now(): number;
}

/** The key behind a batch: its own noise, and its time stamp, by which keys close together are gathered. */
export interface KeyOrigin {
  sound?: KeySound;
  time?: number;
}

function startMotion(view: MachineView, engine: TypewriterEngine, motion: CarriageMotion): void {
  if (motion === 'step') view.applyTransform(engine, true);
  else if (motion === 'lineMove') view.applyTransform(engine, false, true);
  else void view.carriageReturn(engine);
}

function playSound(sound: DispatchTargets['sound'], call: SoundCall): void {
  switch (call.kind) {
    case 'strike':
      return sound.playStrike(call.char);
    case 'noPaper':
      return sound.playNoPaper();
    case 'space':
      return sound.playSpace();
    case 'backspace':
      return sound.playBackspace();
    case 'locked':
      return sound.playLocked();
    case 'bell':
      return sound.playBell();
    case 'platen':
      return sound.playPlaten(call.direction, call.half);
    case 'return':
      return sound.playReturn();
    case 'eject':
      return sound.playEject();
  }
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
  /** Bookkeeping for one batch of engine events now, its sound and picture with the next frame. */
  dispatch(events: readonly EngineEvent[], key?: KeyOrigin): void;
  /** Redraws the sheet and places the paper without motion at once, with the sounds still due. */
  redraw(): void;
}

export function createDispatch(targets: DispatchTargets): Dispatch {
  const { engine, view, sound } = targets;
  let waiting: DispatchedBatch[] = [];
  let redrawAsked = false;

  const present = (gathered: boolean): void => {
    const batches = waiting;
    waiting = [];
    const picture = framePicture(batches);
    for (const call of picture.sounds) playSound(sound, call);
    const rebuild = picture.rebuild || redrawAsked;
    if (rebuild) view.rebuild(engine);
    else for (const struck of picture.strikes) view.addStrike(struck.row, struck.col, struck.strike);
    // Behind the keys the paper goes straight to where the carriage stands: a motion would
    // have the painter redraw the moving sheet at every frame instead of taking the keys.
    if (picture.motion !== null && !redrawAsked) {
      if (gathered || picture.moves > 1) view.applyTransform(engine, false);
      else startMotion(view, engine, picture.motion);
    }
    redrawAsked = false;
    view.endMarkToggle(engine.isLoose());
    view.layoutChrome(engine);
    targets.setWordCount(countWords(sheetText(engine.sheet)));
  };
  const schedule = createFrameSchedule({ requestFrame: targets.requestFrame, setTimer: targets.setTimer, now: targets.now }, present);

  const dispatch = (events: readonly EngineEvent[], key: KeyOrigin = {}): void => {
    waiting.push({ events, keySound: key.sound });
    schedule.request(key.time);
    // at once: a key typed next goes to the machine, not to a control of a panel still shown
    if (events.some((event) => event.type === 'struck' && !event.noPaper)) targets.hidePanels();
    targets.markDirty(events);
    for (const event of events) if (event.type === 'locked' && engine.pastBottom()) targets.autoEject();
    const feedsForward = events.some((event) => event.type === 'lineFeed' || (event.type === 'platen' && event.direction === 1));
    if (feedsForward && targets.isTypewriterShown()) targets.autoEject();
  };
  const redraw = (): void => {
    redrawAsked = true;
    schedule.presentNow();
  };
  return { dispatch, redraw };
}
