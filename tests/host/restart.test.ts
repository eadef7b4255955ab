// A restart in the real window continues where the writer was: the sheet in the machine
// keeps the stack its session began and the sheets ejected afterwards join it, whether the
// program was closed or killed; and typing more than a second before a kill is on the
// sheet when the book opens again.
import { mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { removeTempFolder, requireHostWindow } from './webdriver';
import { createBook, ejectByReturns, machineText, sheetTextsOnDisk, sleep, startApp, toTypewriter, waitFor, waitForExit, type HostApp } from './app-support';
import { killRound, seededRandom } from './kill-round';

const RECOVERED = 'The last typing was recovered.';

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-restart-'));
let runs = 0;
let app: HostApp | null = null;

function fresh(): { dataHome: string; workspace: string } {
  runs++;
  return { dataHome: path.join(temp, `data-${runs}`), workspace: path.join(temp, `workspace-${runs}`) };
}

async function stopApp(): Promise<void> {
  await app?.stop();
  app = null;
}

interface StoredSheet {
  text: string;
  stackId: string | null;
}

/** The book's sheets by id as their records on disk hold them: text (first line) and stack. */
function sheetsOnDisk(workspace: string, book: string): Map<string, StoredSheet> {
  const dir = path.join(workspace, book, '.clattern', 'sheets');
  const sheets = new Map<string, StoredSheet>();
  for (const name of readdirSync(dir).filter((each) => each.endsWith('.json'))) {
    const record = JSON.parse(readFileSync(path.join(dir, name), 'utf8')) as { id: string; stackId?: string | null; sheet: { cells: { row: number; col: number; strikes: { char: string }[] }[] } };
    const cells = [...record.sheet.cells].sort((a, b) => a.row - b.row || a.col - b.col);
    const firstRow = cells[0]?.row;
    const chars: string[] = [];
    for (const cell of cells.filter((each) => each.row === firstRow)) chars[cell.col] = cell.strikes.at(-1)?.char ?? ' ';
    const text = Array.from(chars, (char) => char ?? ' ')
      .join('')
      .trim();
    sheets.set(record.id, { text, stackId: record.stackId ?? null });
  }
  return sheets;
}

function unsortedOnDisk(workspace: string, book: string): string[] {
  return (JSON.parse(readFileSync(path.join(workspace, book, '.clattern', 'order.json'), 'utf8')) as { unsorted: string[] }).unsorted;
}

/** The texts and stacks of Unsorted in order. */
function unsortedSheets(workspace: string, book: string): StoredSheet[] {
  const sheets = sheetsOnDisk(workspace, book);
  return unsortedOnDisk(workspace, book).map((id) => sheets.get(id)!);
}

beforeAll(requireHostWindow);
afterEach(stopApp);
afterAll(() => removeTempFolder(temp));

describe('a restart of the host window', () => {
  it.each([
    { name: 'a kill after two ejects', end: 'SIGKILL' as const, ejected: ['one', 'two'], inMachine: 'three' },
    { name: 'a normal close after two ejects', end: 'SIGTERM' as const, ejected: ['one', 'two'], inMachine: 'three' },
    // one eject makes no stack yet: nothing but the book's last place ties the two sheets
    { name: 'a kill after one eject', end: 'SIGKILL' as const, ejected: ['one'], inMachine: 'two' },
    { name: 'a normal close after one eject', end: 'SIGTERM' as const, ejected: ['one'], inMachine: 'two' },
  ])('keeps the session in the machine and its stack, over $name', async ({ end, ejected, inMachine }) => {
    const { dataHome, workspace } = fresh();
    app = await startApp({ dataHome, workspace });
    await createBook(app.session, 'Stacked');
    await toTypewriter(app.session);
    for (const word of ejected) {
      await app.session.typeText(word, 10);
      await ejectByReturns(app.session);
    }
    await app.session.typeText(inMachine, 10);
    await sleep(2500);
    const pid = app.pid;
    process.kill(pid, end);
    await waitForExit(pid);
    await stopApp();
    const before = unsortedSheets(workspace, 'Stacked');
    expect(before.map((sheet) => sheet.text)).toEqual(ejected);
    const stackIds = new Set(before.map((sheet) => sheet.stackId));
    expect(stackIds.size).toBe(1);
    // the second eject makes the stack; the first files its sheet alone
    expect([...stackIds][0] === null).toBe(ejected.length < 2);

    app = await startApp({ dataHome, workspace });
    await toTypewriter(app.session);
    expect(await machineText(app.session)).toBe(inMachine);
    await app.session.typeText(' more', 10);
    await ejectByReturns(app.session);
    await app.session.typeText('last', 10);
    await ejectByReturns(app.session);
    await waitFor(app.session, "return document.querySelectorAll('.paper-glyphs .glyph').length === 0");
    // the ejects are filed before the next save is due; the window closes normally to be sure
    const again = app.pid;
    process.kill(again, 'SIGTERM');
    await waitForExit(again);
    await stopApp();
    const after = unsortedSheets(workspace, 'Stacked');
    expect(after.map((sheet) => sheet.text)).toEqual([...ejected, `${inMachine} more`, 'last']);
    const stackId = after[0]!.stackId;
    expect(stackId).not.toBeNull();
    if (ejected.length >= 2) expect(stackId).toBe(before[0]!.stackId);
    expect(after.every((sheet) => sheet.stackId === stackId)).toBe(true);
  });

  it('has everything typed more than a second before a kill on the sheet when the book opens again', async () => {
    const { dataHome, workspace } = fresh();
    app = await startApp({ dataHome, workspace });
    await createBook(app.session, 'Journal');
    await toTypewriter(app.session);
    // about ten keys a second, until the host is killed: the periodic save runs every 5 s
    const typing = app.session.typeText('the quick brown fox jumps over the lazy dog '.repeat(4), 90).catch(() => undefined);
    await sleep(3800 + Math.floor(Math.random() * 2000));
    const early = await machineText(app.session);
    await sleep(1100);
    process.kill(app.pid, 'SIGKILL');
    await typing;
    await waitForExit(app.pid);
    await stopApp();
    const [recordBefore] = sheetTextsOnDisk(workspace, 'Journal');
    expect(early.length).toBeGreaterThan(20);

    app = await startApp({ dataHome, workspace });
    await toTypewriter(app.session);
    const shown = await machineText(app.session);
    expect(shown.startsWith(early)).toBe(true);
    // what the records alone lacked came from the keystroke log, and the writer is told so
    if (!(recordBefore ?? '').startsWith(early)) {
      await waitFor(app.session, `return document.body.textContent.includes(${JSON.stringify(RECOVERED)})`);
    }
    expect(sheetTextsOnDisk(workspace, 'Journal')[0]!.startsWith(early)).toBe(true);
  });

  it('loses no word typed more than a second before either of two kills at random moments', async () => {
    const folders = fresh();
    const seed = Date.now() % 100_000;
    const random = seededRandom(seed);
    let column = 0;
    const rounds = [];
    for (let kill = 0; kill < 2; kill++) {
      const round = await killRound(folders, random, column, kill === 0 ? (started) => createBook(started.session, 'Killed') : undefined);
      column = round.column;
      rounds.push(round);
    }
    expect(rounds.map((round) => round.found), `words found per kill, chance seeded with ${seed}`).toEqual(rounds.map((round) => round.typed));
    expect(rounds.reduce((sum, round) => sum + round.typed, 0)).toBeGreaterThan(0);
  }, 240_000);
});
