// Typing in the real host window under Xvfb: key presses travel through WebKitGTK's
// input path into the typewriter and land on the paper as glyphs.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { processTree } from '../../scripts/bench/host-process';
import { Keys, hostBinary, newSession, startDriver, type Driver, type Session, removeTempFolder } from './webdriver';
import { createBook, sleep, toTypewriter, waitFor } from './app-support';

const GLYPHS = `return [...document.querySelectorAll('.paper-glyphs .glyph')].map((g) => [g.textContent, Number(g.dataset.row), Number(g.dataset.col)])`;

describe('typing in the host window', () => {
  const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-typing-'));
  let driver: Driver | undefined;
  let session: Session;

  beforeAll(async () => {
    if (!process.env.DISPLAY) throw new Error('DISPLAY is not set: run the host suite under `xvfb-run -a`');
    if (!existsSync(hostBinary)) throw new Error(`${hostBinary} is missing: build the host first`);
    // The host accepts a WebDriver session only in automation mode.
    driver = await startDriver({
      env: { FOLIOLOOM_CI: '1', FOLIOLOOM_CI_WORKSPACE: path.join(temp, 'workspace'), XDG_DATA_HOME: path.join(temp, 'data') },
    });
    session = await newSession(driver);
    await session.waitForDocument();
    // the typewriter as a writer reaches it: a new book, then "To the typewriter"
    await createBook(session, 'Letters');
    await toTypewriter(session);
    await waitFor<number>(session, "return document.querySelectorAll('.typewriter .field-scale__tick').length", (n) => n === 83);
  });

  afterAll(async () => {
    await session?.delete().catch(() => {});
    await driver?.stop();
    await removeTempFolder(temp);
  });

  it('puts a typed line on the paper, one cell per key, and returns the carriage', async () => {
    await session.typeText('Dear Sir,', 20);
    await session.pressKeys([
      { type: 'keyDown', value: Keys.Enter },
      { type: 'keyUp', value: Keys.Enter },
    ]);
    await session.typeText('Ok', 20);
    const glyphs = await waitFor<[string, number, number][]>(session, GLYPHS, (g) => g.length === 10);
    expect(glyphs).toEqual([
      ['D', 6, 10],
      ['e', 6, 11],
      ['a', 6, 12],
      ['r', 6, 13],
      ['S', 6, 15],
      ['i', 6, 16],
      ['r', 6, 17],
      [',', 6, 18],
      ['O', 7, 10],
      ['k', 7, 11],
    ]);
    // The counter follows with the next frame.
    expect(await waitFor<string>(session, "return document.querySelector('.tw-words__n').textContent", (n) => n === '3')).toBe('3');
  });

  it('leaves the same sheet, bell, margin and saved record from a burst of X keys as from the same keys typed slowly', async () => {
    // Real key events from the display server, as a keyboard sends them: to the window that has the focus.
    const host = processTree(driver!.process.pid!).find((pid) => readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'folioloom')!;
    const window = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(host)], { encoding: 'utf8' }).trim().split('\n').at(-1)!;
    execFileSync('xdotool', ['windowfocus', '--sync', window]);
    // the bell is the one sample longer than a second
    await session.executeSync(`
      const start = AudioBufferSourceNode.prototype.start;
      window.bellsHeard = 0;
      AudioBufferSourceNode.prototype.start = function (...args) { if ((this.buffer?.duration ?? 0) > 1) window.bellsHeard++; return start.apply(this, args); };`);
    // a line past the bell and into the stop, the margin released for a few more, and a new line
    const keys = [...'dear sir', 'Return', ...'m'.repeat(70), 'BackSpace', 'BackSpace', 'x', 'Tab', ...'abcdefghi', 'Return', ...'yours'].map((k) => (k === ' ' ? 'space' : k));
    // the bell at column 67; the stop at 75, where five keys are blocked; the two backspaces
    // strike over the last m's, and the released margin takes six more up to column 80
    const expected = ['dear sir', `${'m'.repeat(63)}xabcdefg`, 'yours'].join('\n');
    const strikes = 7 + 65 + 1 + 7 + 5;
    const clattern = path.join(temp, 'workspace', 'Letters', '.clattern');
    const sheetsOnDisk = () => JSON.parse(readFileSync(path.join(clattern, 'order.json'), 'utf8')).unsorted as string[];
    /** What the book's folder holds, by name and time of change: the same for a second once the eject is over. */
    const folderState = () =>
      [path.join(clattern, 'order.json'), ...readdirSync(path.join(clattern, 'sheets')).map((name) => path.join(clattern, 'sheets', name))]
        .map((file) => `${file}:${statSync(file).mtimeMs}`)
        .join();
    // The lever ejects the sheet, feeds a fresh one and files the ejected one; a lever pressed
    // again while that runs ejects whatever was typed meanwhile. So every run waits until the
    // ejected sheet is filed and the folder is still.
    const eject = async (): Promise<string> => {
      const filed = sheetsOnDisk().length;
      await session.executeSync("document.querySelector('[data-act=\"eject\"]').click();");
      await waitFor<boolean>(session, 'return true', () => sheetsOnDisk().length > filed, 15_000);
      for (let last = folderState(), still = 0; still < 5; still++) {
        await sleep(200);
        const now = folderState();
        if (now !== last) still = -1;
        last = now;
      }
      return sheetsOnDisk().at(-1)!;
    };

    const typeOnFreshSheet = async (delayMs: number) => {
      await session.executeSync('window.bellsHeard = 0;');
      execFileSync('xdotool', ['key', '--delay', String(delayMs), ...keys]);
      const glyphs = await waitFor<[string, number, number][]>(session, GLYPHS, (g) => g.length === strikes, 30_000);
      await waitFor(session, "return document.querySelector('.bell-callout').hidden");
      const machine = await session.executeSync<Record<string, unknown>>(`
        const q = (s) => document.querySelector(s);
        return { callout: q('.bell-callout').hidden ? null : q('.bell-callout').textContent, lit: q('.field-scale__zone').classList.contains('is-lit'),
          released: q('.field-scale__stop--r').classList.contains('is-released'), bells: window.bellsHeard };`);
      // ejecting saves the sheet as a record of its own, filed in Unsorted
      const id = await eject();
      const record = JSON.parse(readFileSync(path.join(clattern, 'sheets', `${id}.json`), 'utf8'));
      return { glyphs, machine, cells: record.sheet.cells as { row: number; col: number; strikes: Record<string, unknown>[] }[] };
    };

    // the sheet of the test before out of the way
    await eject();
    const slowly = await typeOnFreshSheet(60);
    const burst = await typeOnFreshSheet(2);

    const text = (glyphs: [string, number, number][]) => {
      const rows = new Map<number, string[]>();
      for (const [char, row, col] of glyphs) (rows.get(row) ?? rows.set(row, []).get(row)!)[col] = char;
      return [...rows.values()].map((chars) => Array.from(chars, (c) => c ?? ' ').join('').trim()).join('\n');
    };
    expect(text(slowly.glyphs)).toBe(expected);
    expect(burst.glyphs).toEqual(slowly.glyphs);
    // the carriage stands at the start of the last line in both, the bell heard in both
    expect(burst.machine).toEqual({ ...slowly.machine, bells: burst.machine.bells });
    expect(Math.min(Number(slowly.machine.bells), Number(burst.machine.bells))).toBeGreaterThanOrEqual(1);
    // The records hold the same cells and strikes. A strike's weight and ink follow the time
    // between keys, which is what differs between typing slowly and a burst.
    const withoutRhythm = (cells: typeof slowly.cells) => cells.map((cell) => ({ ...cell, strikes: cell.strikes.map(({ weight: _w, opacity: _o, ...strike }) => strike) }));
    expect(withoutRhythm(burst.cells)).toEqual(withoutRhythm(slowly.cells));
  });
});
