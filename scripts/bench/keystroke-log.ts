// What the keystroke log costs the page's one thread while the writer types on a full
// sheet: the recorder noting each batch, and a few times a second handing the touched rows
// over and the log turning them into a line. Printed as milliseconds per second of typing
// at 10 and 15 keys a second, beside the floor of the keys themselves (strike and the word
// counter's sheet text). The host's append runs on its worker thread and is not counted.
import { PageGrid, TypewriterEngine, sheetText, type EngineEvent } from '../../ui/core/index';
import { encodeKeystrokeLine as encodeLine, type ChangeLine } from '../../ui/storage/index';
import { createKeystrokeRecorder, KEYSTROKE_INTERVAL_MS, type SessionContext } from '../../ui/app/session/index';

const COLS = 82;
const ROWS = 66;
const SECONDS = 120;
const LETTERS = 'etaoinshrdlucmfwypvbgkjqxz';

function fullSheet(): PageGrid {
  const grid = new PageGrid(COLS, ROWS);
  for (let row = 0; row < ROWS; row++) {
    for (let col = 0; col < COLS; col++) {
      grid.imprint(row, col, { char: LETTERS[(row * COLS + col) % 26]!, weight: 0.72, dx: 0.1234567, dy: -0.0975522, rot: 0.42298614, opacity: 0.8872, color: 'black' });
    }
  }
  return grid;
}

function run(keysPerSecond: number): { floor: number; log: number; bytes: number } {
  const engine = new TypewriterEngine(fullSheet());
  engine.rightMargin = 80;
  let pending: (() => void) | null = null;
  let bytes = 0;
  let seq = 0;
  const store = {
    recordKeystrokes(_folder: string, sheetId: string, change: Omit<ChangeLine, 'sheet' | 'base' | 'seq' | 'at'>) {
      // what the log does on the page's thread for each change: one line of JSON
      bytes += encodeLine({ sheet: sheetId, base: 'f'.repeat(64), seq: ++seq, at: Date.now(), ...change }).length;
      return seq;
    },
  };
  const state = {
    screen: 'typewriter',
    store,
    openBook: { book: { id: 'b', folderName: 'Book' } },
    session: { bookId: 'b', liveSheetId: 's' },
  };
  const recorder = createKeystrokeRecorder({ state, machine: { engine } } as unknown as SessionContext, {
    setTimeout: (callback) => {
      pending = callback;
    },
  });
  let floor = 0;
  let log = 0;
  const keys = SECONDS * keysPerSecond;
  const perInterval = Math.max(1, Math.round((keysPerSecond * KEYSTROKE_INTERVAL_MS) / 1000));
  for (let i = 0; i < keys; i++) {
    engine.row = Math.floor(i / 80) % ROWS;
    engine.col = i % 80;
    engine.marginReleased = false;
    let start = performance.now();
    const events: EngineEvent[] = engine.strike(LETTERS[i % 26]!, 1000 + i * 100);
    sheetText(engine.sheet);
    floor += performance.now() - start;
    start = performance.now();
    recorder.observe(events);
    if ((i + 1) % perInterval === 0 && pending) {
      const due: () => void = pending;
      pending = null;
      due();
    }
    log += performance.now() - start;
  }
  return { floor: floor / SECONDS, log: log / SECONDS, bytes: bytes / SECONDS };
}

for (const rate of [10, 15]) run(rate); // warm-up
for (const rate of [10, 15]) {
  const figures = run(rate);
  console.log(
    `${rate} keys/s on a full ${COLS} x ${ROWS} sheet: keystroke log ${figures.log.toFixed(3)} ms per second of typing` +
      `   (floor: the keys themselves ${figures.floor.toFixed(3)} ms/s; log lines ${(figures.bytes / 1024).toFixed(1)} KiB/s)`,
  );
}
