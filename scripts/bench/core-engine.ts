// How long the machine takes per key on a full page: a strike followed by the sheet's
// plain text (the word counter asks for it after every event batch), and how long a full
// sheet takes to go to and come back from its stored form.
import { PageGrid, TypewriterEngine, sheetText, type PageGridJSON } from '../../ui/core/index';

const COLS = 82;
const ROWS = 43;
const WARMUP = 2_000;
const SAMPLES = 20_000;
const LETTERS = 'etaoinshrdlucmfwypvbgkjqxz';

function fullSheet(): PageGrid {
  const grid = new PageGrid(COLS, ROWS);
  for (let row = 0; row < ROWS; row++) {
    for (let col = 0; col < COLS; col++) {
      const char = LETTERS[(row * COLS + col) % LETTERS.length]!;
      grid.imprint(row, col, { char, weight: 0.72, dx: 0.1234567, dy: -0.0975522, rot: 0.42298614, opacity: 0.8872, color: 'black' });
    }
  }
  return grid;
}

function summarise(name: string, times: number[]): void {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  console.log(`${name.padEnd(34)} median ${at(0.5).toFixed(4)} ms   p99 ${at(0.99).toFixed(4)} ms   (${sorted.length} runs)`);
}

function measure(name: string, runs: number, setup: (i: number) => void, work: (i: number) => unknown): void {
  let sink = 0;
  for (let i = 0; i < WARMUP; i++) {
    setup(i);
    if (work(i)) sink++;
  }
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    setup(i);
    const start = performance.now();
    if (work(i)) sink++;
    times.push(performance.now() - start);
  }
  summarise(name, times);
  if (sink < 0) console.log(sink);
}

const engine = new TypewriterEngine(fullSheet());
engine.rightMargin = 80;
measure(
  `strike + sheetText (${COLS} x ${ROWS}, full)`,
  SAMPLES,
  (i) => {
    // Every key lands on a full line, as when a writer overstrikes a finished page.
    engine.row = i % ROWS;
    engine.col = i % 80;
    engine.marginReleased = false;
  },
  (i) => {
    engine.strike(LETTERS[i % LETTERS.length]!, 1000 + i * 150);
    return sheetText(engine.sheet).length;
  },
);

// A sheet read cold (a preview or the mirror of a stored sheet) builds every line once.
const coldSheets: PageGrid[] = [];
measure(
  'sheetText of a sheet read cold',
  2_000,
  (i) => {
    coldSheets[i % 2] = fullSheet();
  },
  (i) => sheetText(coldSheets[i % 2]!).length,
);

const sheet = fullSheet();
const stored: PageGridJSON = sheet.toJSON();
const storedText = JSON.stringify(stored);
measure('toJSON (full sheet)', 2_000, () => {}, () => sheet.toJSON().cells.length);
measure('fromJSON (full sheet)', 2_000, () => {}, () => PageGrid.fromJSON(stored).size);
measure('toJSON + JSON.stringify', 2_000, () => {}, () => JSON.stringify(sheet.toJSON()).length);
measure('JSON.parse + fromJSON', 2_000, () => {}, () => PageGrid.fromJSON(JSON.parse(storedText)).size);
console.log(`stored form of the full sheet: ${(storedText.length / 1024).toFixed(0)} KiB`);
