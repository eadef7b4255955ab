// Kills the real window while a writer types and counts what the next start shows: text is
// typed through WebDriver at 5 to 15 keys a second, the program's whole process tree is
// killed with SIGKILL at a random moment, the program is started again and the continue
// card taken to the typewriter. What the sheet showed more than a second before the kill
// must all be there again, in order. Prints, per kill, the words typed by then (at least a
// second before the kill), the words found after the restart and the words lost; then the
// totals. A new book is begun every few kills so that the text stays on one sheet.
//
// Run: xvfb-run -a -s '-screen 0 1600x1000x24' node scripts/bench/run.mjs scripts/bench/host-kill-loop.ts [kills, default 30] [--busy]
//   --busy keeps the other core busy (a spinning child process) while it runs.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createBook } from '../../tests/host/app-support';
import { killRound, seededRandom } from '../../tests/host/kill-round';
import { removeTempFolder } from '../../tests/host/webdriver';

const args = process.argv.slice(2);
const kills = Number(args.find((arg) => /^\d+$/.test(arg)) ?? 30);
const busy = args.includes('--busy');
const KILLS_PER_BOOK = 6;
const random = seededRandom(12345);

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-kill-loop-'));
const folders = { dataHome: path.join(temp, 'data'), workspace: path.join(temp, 'workspace') };
let spinner: ChildProcess | null = null;
if (busy) spinner = spawn(process.execPath, ['-e', 'for(;;){}'], { stdio: 'ignore' });

let column = 0;
let typedTotal = 0;
let foundTotal = 0;
let lostKills = 0;
try {
  for (let kill = 1; kill <= kills; kill++) {
    const newBook = (kill - 1) % KILLS_PER_BOOK === 0;
    const round = await killRound(folders, random, newBook ? 0 : column, newBook ? (app) => createBook(app.session, `Soak ${Math.ceil(kill / KILLS_PER_BOOK)}`) : undefined);
    column = round.column;
    typedTotal += round.typed;
    foundTotal += round.found;
    if (round.found < round.typed) lostKills++;
    console.log(
      `kill ${String(kill).padStart(3)}  ${round.pace.toFixed(1)} keys/s  killed after ${(round.killedAfterMs / 1000).toFixed(1)} s: words typed ${round.typed}, found ${round.found}, lost ${round.typed - round.found}`,
    );
  }
  console.log(`${kills} kills: words typed more than 1 s before a kill ${typedTotal}, found after the restart ${foundTotal}, lost ${typedTotal - foundTotal} (kills that lost words: ${lostKills})${busy ? ', the other core busy' : ''}`);
} finally {
  spinner?.kill('SIGKILL');
  await removeTempFolder(temp);
}
