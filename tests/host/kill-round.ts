// One round of killing the real window while a writer types: the shared step of the short
// kill loop in the host suite and the long one among the benchmarks. Text goes in through
// WebDriver at 5 to 15 keys a second, the program's whole process tree is killed with
// SIGKILL at a random moment, and the next start is taken to the typewriter from the
// continue card. What the sheet showed more than a second before the kill must all be
// there again, in order.
import { Keys } from './webdriver';
import { machineText, sleep, startApp, toTypewriter, waitForExit, type HostApp } from './app-support';
import { processTree } from './process-tree';

const LINE = 50;
const WORDS = 'the harbour lay quiet under a low sky and she had written сад и дом below the window while rain kept on'.split(' ');

/** A repeatable source of chance, so that a failing round can be typed again. */
export function seededRandom(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
}

/** Some words with a carriage return before a line grows past the margin. */
function passage(random: () => number, words: number, column: number): { keys: string; column: number } {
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

export interface KillRound {
  /** Keys a second the round typed at. */
  pace: number;
  killedAfterMs: number;
  /** Words on the sheet more than a second before the kill, beyond those the round began with. */
  typed: number;
  /** Of those, the words the next start showed in order. */
  found: number;
  /** The column the carriage stood at when the round ended, for the next round's line breaks. */
  column: number;
}

/**
 * Types on the book at its last place until a random moment, kills the window and starts it
 * again; `begin` runs on the started window first (a new book, say). Leaves no window running.
 */
export async function killRound(
  folders: { dataHome: string; workspace: string },
  random: () => number,
  column: number,
  begin?: (app: HostApp) => Promise<void>,
): Promise<KillRound> {
  let app: HostApp | null = await startApp(folders);
  try {
    await begin?.(app);
    await toTypewriter(app.session);
    const before = await machineText(app.session);
    const { keys, column: next } = passage(random, 40, column);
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
    app = await startApp(folders);
    await toTypewriter(app.session);
    const shown = await machineText(app.session);
    const earlier = words(before).length;
    const typed = words(reference.text).length - earlier;
    const found = Math.min(wordsKept(words(reference.text), words(shown)) - earlier, typed);
    return { pace: 1000 / pause, killedAfterMs: killAfter, typed, found, column: next };
  } finally {
    await app?.stop();
  }
}
