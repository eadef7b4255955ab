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
import { processTree } from './host-process';
import { createBook, machineText, sleep, startApp, toTypewriter, waitForExit, type HostApp } from '../../tests/host/app-support';
import { Keys, removeTempFolder } from '../../tests/host/webdriver';

const args = process.argv.slice(2);
const kills = Number(args.find((arg) => /^\d+$/.test(arg)) ?? 30);
const busy = args.includes('--busy');
const KILLS_PER_BOOK = 6;
const LINE = 50;
const WORDS = 'the harbour lay quiet under a low sky and she had written сад и дом below the window while rain kept on'.split(' ');

let seed = 12345;
const random = (): number => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};

/** Some words with a carriage return before a line grows past the margin. */
function passage(words: number, column: number): { keys: string; column: number } {
  let keys = '';
  let at = column;
  for (let i = 0; i < words; i++) {
    const word = WORDS[Math.floor(random() * WORDS.length)]!;
    if (at + word.length + 1 > LINE) {
      keys += Keys.Enter;
      at = 0;
    }
    keys += `${word} `;
    at += word.length + 1;
  }
  return { keys, column: at };
}

const words = (text: string): string[] => text.split(/\s+/).filter(Boolean);

/** How many words of `before` stand, in order, at the start of `after`; a last word cut off by the moment counts when it goes on. */
function wordsKept(before: string[], after: string[]): number {
  let kept = 0;
  while (kept < before.length && before[kept] === after[kept]) kept++;
  if (kept === before.length - 1 && after[kept]?.startsWith(before[kept]!)) kept++;
  return kept;
}

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-kill-loop-'));
const dataHome = path.join(temp, 'data');
const workspace = path.join(temp, 'workspace');
let spinner: ChildProcess | null = null;
if (busy) spinner = spawn(process.execPath, ['-e', 'for(;;){}'], { stdio: 'ignore' });

let app: HostApp | null = null;
let column = 0;
let typedTotal = 0;
let foundTotal = 0;
let lostKills = 0;
try {
  for (let kill = 1; kill <= kills; kill++) {
    app = await startApp({ dataHome, workspace });
    if ((kill - 1) % KILLS_PER_BOOK === 0) {
      await createBook(app.session, `Soak ${Math.ceil(kill / KILLS_PER_BOOK)}`);
      column = 0;
    }
    await toTypewriter(app.session);
    const before = await machineText(app.session);
    const { keys, column: next } = passage(40, column);
    column = next;
    const pause = Math.round(1000 / (5 + random() * 10));
    const typing = app.session.typeText(keys, pause).catch(() => undefined);
    const killAfter = 2000 + random() * 7000;
    const started = Date.now();
    const shots: { at: number; text: string }[] = [{ at: started, text: before }];
    while (Date.now() - started < killAfter) {
      await sleep(200);
      shots.push({ at: Date.now(), text: await machineText(app.session).catch(() => shots.at(-1)!.text) });
    }
    const killedAt = Date.now();
    for (const pid of processTree(app.pid)) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // gone already
      }
    }
    await typing;
    await waitForExit(app.pid);
    await app.stop();
    app = null;
    const reference = [...shots].reverse().find((shot) => shot.at <= killedAt - 1000) ?? shots[0]!;
    app = await startApp({ dataHome, workspace });
    await toTypewriter(app.session);
    const shown = await machineText(app.session);
    await app.stop();
    app = null;
    // the words of this round: on the sheet a second before the kill, beyond those it began with
    const earlier = words(before).length;
    const typed = words(reference.text).length - earlier;
    const found = wordsKept(words(reference.text), words(shown)) - earlier;
    typedTotal += typed;
    foundTotal += Math.min(found, typed);
    if (found < typed) lostKills++;
    console.log(`kill ${String(kill).padStart(3)}  ${(1000 / pause).toFixed(1)} keys/s  killed after ${(killAfter / 1000).toFixed(1)} s: words typed ${typed}, found ${found}, lost ${typed - found}`);
  }
  console.log(`${kills} kills: words typed more than 1 s before a kill ${typedTotal}, found after the restart ${foundTotal}, lost ${typedTotal - foundTotal} (kills that lost words: ${lostKills})${busy ? ', the other core busy' : ''}`);
} finally {
  await app?.stop();
  spinner?.kill('SIGKILL');
  await removeTempFolder(temp);
}
