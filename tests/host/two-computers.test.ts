// Two computers sharing a workspace through a sync program, each with the real window:
// two Syncthing instances on 127.0.0.1 keep a folder of each in step, and a window on each
// side plays a computer of its own name. What the lock tells a window started while the
// other computer has the folder open, and what becomes of the words of the window that
// then finds the folder taken.
import { existsSync, mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { LOCK_FILE, LOCK_LOST_MESSAGE, OPEN_ANYWAY, openElsewhereMessage } from '../../ui/app/controller';
import { startSyncthingPair, type SyncthingPair } from '../../ui/storage/test-support/syncthing-pair';
import { clickText, createBook, isRunning, machineText, sheetTextsOnDisk, sleep, startApp, toTypewriter, waitFor, waitForExit, xInput, type HostApp } from './app-support';
import { processTree } from './process-tree';
import { removeTempFolder, type Session } from './webdriver';

type Side = 'desk' | 'laptop';
const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-host-two-'));
const folders: Record<Side, string> = { desk: path.join(temp, 'desk'), laptop: path.join(temp, 'laptop') };
let pair: SyncthingPair | undefined;
const started: HostApp[] = [];

beforeAll(async () => {
  if (!process.env.DISPLAY) throw new Error('DISPLAY is not set: run the host suite under `xvfb-run -a` (scripts/test.sh does)');
  mkdirSync(folders.desk);
  mkdirSync(folders.laptop);
  pair = await startSyncthingPair([folders.desk, folders.laptop]);
  await pair.start();
});

afterAll(async () => {
  for (const app of started) await app.stop();
  await pair?.close();
  await removeTempFolder(temp);
});

async function start(side: Side): Promise<HostApp> {
  const app = await startApp({ dataHome: path.join(temp, `data-${side}`), workspace: folders[side], env: { FOLIOLOOM_CI_COMPUTER: side } });
  started.push(app);
  return app;
}

async function until(check: () => boolean, timeoutMs: number, what: string): Promise<void> {
  for (const deadline = Date.now() + timeoutMs; !check(); await sleep(200)) if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
}

const boxMessage = (session: Session) => session.executeSync<string | null>("return document.querySelector('.storage-error__message')?.textContent ?? null").catch(() => null);
const requestClose = (app: HostApp) => app.session.executeSync("window.folioloomHost.invoke('automation_close_window').catch(() => {})").catch(() => undefined);

// the sync program's timing, not the program's, sets how long these take: on a busy machine minutes
describe('two computers sharing a synced workspace, a window on each', { timeout: 300_000 }, () => {
  it('tells the laptop the folder is open on the desk and opens it there anyway for good; the desk keeps its words in memory, refuses a close once, and saves them once the laptop is closed', async () => {
    const desk = await start('desk');
    await createBook(desk.session, 'Shared');
    await toTypewriter(desk.session);
    await desk.session.typeText('Typed at the desk', 5);
    await until(() => existsSync(path.join(folders.laptop, LOCK_FILE)), 60_000, "the desk's lock on the laptop");

    const laptop = await start('laptop');
    await waitFor(laptop.session, `return document.querySelector('.storage-error__message')?.textContent === ${JSON.stringify(openElsewhereMessage('desk'))}`, undefined, 30_000);
    if (process.env.FOLIOLOOM_SHOTS) xInput(laptop).picture(path.join(process.env.FOLIOLOOM_SHOTS, 'open-elsewhere.png'));
    await clickText(laptop.session, 'button', OPEN_ANYWAY);
    await waitFor(laptop.session, "return !!document.querySelector('.lib-heading')", undefined, 30_000);

    // The desk's window reads the laptop's lock at a renewal and gives the folder up; the
    // laptop, opened there on the writer's word, keeps it though the sync program goes on
    // bringing back renewals the desk made before.
    await waitFor(desk.session, `return document.querySelector('.storage-error__message')?.textContent === ${JSON.stringify(LOCK_LOST_MESSAGE)}`, undefined, 150_000);
    await sleep(8000);
    expect(await boxMessage(laptop.session)).toBeNull();

    // the desk types on into memory; its close is refused once while the laptop has the folder
    await desk.session.executeSync("document.querySelector('.storage-error button')?.click()");
    await desk.session.typeText(' and more', 5);
    expect(await machineText(desk.session)).toContain('Typed at the desk and more');
    await requestClose(desk);
    await sleep(2000);
    expect(isRunning(desk.pid)).toBe(true);
    expect(await boxMessage(desk.session)).toMatch(/^Another folioloom window holds this workspace folder now, so what you typed here since cannot be saved yet\./);
    // the laptop closes, its lock leaves both folders, and the desk's next close saves first
    await requestClose(laptop);
    await waitForExit(laptop.pid, 15_000);
    await until(() => !existsSync(path.join(folders.desk, LOCK_FILE)), 60_000, "the laptop's lock gone from the desk");
    await requestClose(desk);
    await waitForExit(desk.pid, 15_000);

    await pair!.settled();
    for (const side of ['desk', 'laptop'] as const) expect(sheetTextsOnDisk(folders[side], 'Shared'), `the sheet in the ${side}'s folder`).toContain('Typed at the desk and more');
  });

  it('lets the laptop open the folder anyway after the desk was killed while typing, with every word typed a second before the kill and no empty line in what it is told', async () => {
    const desk = await start('desk');
    await toTypewriter(desk.session);
    await desk.session.typeText(' Killed mid-word', 5);
    await sleep(2500);
    for (const pid of processTree(desk.pid)) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // gone already
      }
    }
    await waitForExit(desk.pid);
    await pair!.settled();

    const laptop = await start('laptop');
    await waitFor(laptop.session, `return document.querySelector('.storage-error__message')?.textContent === ${JSON.stringify(openElsewhereMessage('desk'))}`, undefined, 30_000);
    await clickText(laptop.session, 'button', OPEN_ANYWAY);
    await waitFor(laptop.session, "return !!document.querySelector('.lib-heading')", undefined, 30_000);
    await laptop.session.executeSync("document.querySelector('.lib-folder').click()");
    await waitFor(laptop.session, "return !!document.querySelector('.book-top__title')", undefined, 30_000);
    // whatever the book tells on opening (the desk's unfinished save, its typing recovered) names a file on every line
    await sleep(1500);
    const told = await laptop.session.executeSync<{ messages: string[]; emptyPaths: number }>(`
      return { messages: [...document.querySelectorAll('.storage-error__message')].map((m) => m.textContent),
               emptyPaths: [...document.querySelectorAll('.storage-error__path')].filter((p) => p.textContent.trim() === '').length };`);
    expect(told.emptyPaths, told.messages.join(' | ')).toBe(0);
    await requestClose(laptop);
    await waitForExit(laptop.pid, 15_000);
    await pair!.settled();
    for (const side of ['desk', 'laptop'] as const) {
      expect(sheetTextsOnDisk(folders[side], 'Shared').join('\n'), `the sheet in the ${side}'s folder`).toContain('Typed at the desk and more Killed mid-word');
    }
  });
});
