// The real window meeting files that another program, a script or a crash left in the
// workspace, and a disk that stops answering: the window never freezes, the words name
// the file and say what to do, and what was typed stays in the machine.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { createBook, machineText, sleep, startApp, toTypewriter, waitFor, type HostApp } from './app-support';
import { removeTempFolder, requireHostWindow } from './webdriver';

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-hostile-'));
let runs = 0;
let app: HostApp | null = null;

function fresh(): { dataHome: string; workspace: string } {
  runs++;
  const workspace = path.join(temp, `workspace-${runs}`);
  mkdirSync(workspace, { recursive: true });
  return { dataHome: path.join(temp, `data-${runs}`), workspace };
}

const ERROR_BOX = "return ['.storage-error__message', '.storage-error__path'].map((s) => document.querySelector(s)?.textContent ?? '')";

beforeAll(requireHostWindow);
afterEach(async () => {
  await app?.stop();
  app = null;
});
afterAll(() => removeTempFolder(temp));

describe('hostile files and a stalled disk in the host window', () => {
  it.each([
    ['a FIFO', (lock: string) => execFileSync('mkfifo', [lock]), 'it is not a plain file'],
    ['a folder', (lock: string) => mkdirSync(lock), 'it is not a plain file'],
    ['a link outside', (lock: string) => symlinkSync('/etc/hostname', lock), 'it is a link to somewhere outside the workspace folder'],
  ])('names the lock file that is %s and says what to do, keeping the folder chosen', async (_label, make, what) => {
    const { dataHome, workspace } = fresh();
    make(path.join(workspace, '.folioloom-lock.json'));
    app = await startApp({ dataHome, workspace });
    const shown = await waitFor<string[]>(app.session, ERROR_BOX, (texts) => texts[0] !== '', 20_000);
    expect(shown).toEqual([
      `The workspace folder's lock file .folioloom-lock.json cannot be used: ${what}. Remove it or move it away (folioloom makes it again), then try again.`,
      '.folioloom-lock.json',
    ]);
    // the window answers, and the setup screen still has the writer's folder to try again with
    expect(await app.session.executeSync("return document.querySelector('.lib-setup__path')?.textContent ?? ''")).toBe(workspace);
  });

  it('keeps the window answering while a file command stalls, then fails it naming the file, with the text kept', async () => {
    const { dataHome, workspace } = fresh();
    const stall = path.join(temp, `stall-${runs}`);
    writeFileSync(stall, '');
    app = await startApp({ dataHome, workspace, env: { FOLIOLOOM_CI_STALL: stall, FOLIOLOOM_CI_COMMAND_BOUND_MS: '2000' } });
    await createBook(app.session, 'Stalled');
    await toTypewriter(app.session);
    // from now on every command on a sheet record waits 6 s, as on a network share gone quiet; the bound is 2 s
    writeFileSync(stall, '.clattern/sheets/:6000');
    await app.session.typeText('Kept', 5);
    const started = Date.now();
    // while the save waits on the disk, the window goes on answering
    let answered = 0;
    while (Date.now() - started < 2500) {
      expect(await app.session.executeSync('return 1')).toBe(1);
      answered++;
      await sleep(50);
    }
    expect(answered).toBeGreaterThan(10);
    const shown = await waitFor<string[]>(app.session, ERROR_BOX, (texts) => texts[0] !== '', 20_000);
    expect(shown[0]).toBe('the disk did not answer within 2 s');
    expect(shown[1]).toMatch(/^Stalled\/\.clattern\/sheets\/[0-9a-f-]+\.json$/);
    expect(await machineText(app.session)).toBe('Kept');
  });
});
