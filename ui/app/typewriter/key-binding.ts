// The keyboard map of the machine: which engine operation each routed key calls, and
// the few extra sounds that belong to keys rather than to engine events.
import type { EngineEvent, MachineKeyHandlers, SoundEngine, TypewriterEngine } from '../../core';

export interface KeyBindingTargets {
  engine: TypewriterEngine;
  sound: Pick<SoundEngine, 'playSpace' | 'playBackspace' | 'playShift'>;
  dispatch(events: readonly EngineEvent[]): void;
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
        t.dispatch(events);
        if (!events.some((e) => e.type === 'locked')) sound.playSpace();
        return;
      }
      t.dispatch(engine.strike(char, event.timeStamp));
    },
    onEnter: () => {
      if (t.isTypewriterShown()) t.dispatch(engine.carriageReturn());
    },
    onBackspace: () => {
      if (t.isTypewriterShown()) t.dispatch(engine.backspace());
    },
    onDelete: () => {
      if (!live()) return;
      const events = engine.deleteForward();
      t.dispatch(events);
      if (events.length > 0) sound.playBackspace();
    },
    onArrowLeft: () => {
      if (!live()) return;
      t.dispatch(engine.moveCaret(-1));
      sound.playBackspace();
    },
    onArrowRight: () => {
      if (!live()) return;
      t.dispatch(engine.moveCaret(1));
      sound.playSpace();
    },
    onArrowUp: () => {
      if (live()) t.dispatch(engine.platen(-1));
    },
    onArrowDown: () => {
      if (live()) t.dispatch(engine.platen(1));
    },
    onShift: (down) => {
      if (t.isTypewriterShown()) sound.playShift(down);
    },
    onMarginRelease: () => {
      if (t.isTypewriterShown()) t.dispatch(engine.releaseMargin());
    },
  };
}
