// The typewriter session: a sheet of the open book goes into the machine, is saved while
// it is there, is ejected and filed, and the next sheet of its stack (or a fresh one)
// follows. This module puts the session's parts together, each over the one before it;
// the session record lives in the application's state, the machine is the one
// typewriter screen.
import type { EngineEvent } from '../../core';
import type { PlaceMode } from '../../model';
import type { LiveSheetSave } from '../../storage';
import { createEjecting } from './eject';
import { createEntry } from './entry';
import { createFilingQueue } from './filing-queue';
import { createKeystrokeRecorder } from './keystroke-recorder';
import { createLeaving } from './leaving';
import { createLiveSheet } from './live-sheet';
import type { SessionContext } from './session-context';
import type { EntryOptions } from './session-record';

export interface SessionFlows {
  enterTypewriter(sceneId: string | null, mode: PlaceMode, sheetId: string | null, options?: EntryOptions): Promise<void>;
  /** Saves the sheet in the machine and the book record (with its Markdown mirror unless `mirror` is false). */
  saveLiveSheet(mirror?: boolean): Promise<void>;
  /** The sheet in the machine as the record an automatic save of the open book writes first; null when there is none to write. */
  liveSheetRecord(): Promise<LiveSheetSave | null>;
  /** After every batch of engine events: what changed on the sheet goes to the book's keystroke log. */
  recordKeystrokes(events: readonly EngineEvent[]): void;
  leaveTypewriter(): Promise<void>;
  ejectAndFeed(options?: { fresh?: boolean }): Promise<void>;
  autoEject(): void;
  /** "Insert": a sheet with text on it is filed as Eject would before the blank one goes in. */
  insertPaper(): Promise<void>;
  /** Files the sheet left in the machine back where it came from; the session ends. */
  endSession(): Promise<void>;
  readonly ejecting: boolean;
}

export function createSessionFlows(ctx: SessionContext): SessionFlows {
  const filing = createFilingQueue();
  const eject = createEjecting(ctx, filing);
  const keystrokes = createKeystrokeRecorder(ctx);
  const live = createLiveSheet(ctx, filing, eject, keystrokes);
  const leaving = createLeaving(ctx, filing, eject, live);
  const enterTypewriter = createEntry(ctx, leaving, live);
  return {
    enterTypewriter,
    saveLiveSheet: live.saveLiveSheet,
    liveSheetRecord: live.liveSheetRecord,
    recordKeystrokes: keystrokes.observe,
    leaveTypewriter: leaving.leaveTypewriter,
    ejectAndFeed: eject.ejectAndFeed,
    autoEject: eject.autoEject,
    insertPaper: eject.insertPaper,
    endSession: leaving.endSession,
    get ejecting() {
      return eject.ejecting;
    },
  };
}
