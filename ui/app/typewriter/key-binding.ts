// The keyboard map of the machine: which engine operation each routed key calls, and
// the few extra sounds that belong to keys rather than to engine events.
import type { EngineEvent, MachineKeyHandlers, SoundEngine, TypewriterEngine } from '../../core';
import type { KeyOrigin } from './dispatch';

export interface KeyBindingTargets {
  engine: TypewriterEngine;
  sound: Pick<SoundEngine, 'playShift'>;
  dispatch(events: readonly EngineEvent[], key: KeyOrigin): void;
  isTypewriterShown(): boolean;
}

export function machineKeyHandlers(t: KeyBindingTargets): MachineKeyHandlers {
  const { engine, sound } = t;
  const live = (): boolean => t.isTypewriterShown() && engine.printMode === 'live';
  return {
    isMachineKeyActive: () => t.isTypewriterShown(),
    onPrintable: (char, event) => {
      if (!t.isTypewriterShown()) return;
      if (char === ' ') {
        const events = engine.space();
        t.dispatch(events, { sound: events.some((e) => e.type === 'locked') ? undefined : 'space', time: event.timeStamp });
        return;
      }
      t.dispatch(engine.strike(char, event.timeStamp), { time: event.timeStamp });
    },
    onEnter: (event) => {
      if (t.isTypewriterShown()) t.dispatch(engine.carriageReturn(), { time: event.timeStamp });
    },
    onBackspace: (event) => {
      if (t.isTypewriterShown()) t.dispatch(engine.backspace(), { time: event.timeStamp });
    },
    onDelete: (event) => {
      if (!live()) return;
      const events = engine.deleteForward();
      t.dispatch(events, { sound: events.length > 0 ? 'backspace' : undefined, time: event.timeStamp });
    },
    onArrowLeft: (event) => {
      if (live()) t.dispatch(engine.moveCaret(-1), { sound: 'backspace', time: event.timeStamp });
    },
    onArrowRight: (event) => {
      if (live()) t.dispatch(engine.moveCaret(1), { sound: 'space', time: event.timeStamp });
    },
    onArrowUp: (event) => {
      if (live()) t.dispatch(engine.platen(-1), { time: event.timeStamp });
    },
    onArrowDown: (event) => {
      if (live()) t.dispatch(engine.platen(1), { time: event.timeStamp });
    },
    onShift: (down) => {
      if (t.isTypewriterShown()) sound.playShift(down);
    },
    onMarginRelease: (event) => {
      if (t.isTypewriterShown()) t.dispatch(engine.releaseMargin(), { time: event.timeStamp });
    },
  };
}
