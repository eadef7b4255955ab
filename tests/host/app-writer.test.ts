// A writer in the real window under Xvfb: the first start asks for a folder; the
// automation workspace opens on the library; a book is made, two sheets are typed,
// ejected and set aside, and found again after leaving the book, after closing the
// window and after the host is killed.
import { mkdtempSync, readdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { existsSync } from 'node:fs';
import { Keys, requireHostWindow, type Session, removeTempFolder } from './webdriver';
import {
  clickOn,
  clickText,
  createBook,
  freshFolders,
  ejectByReturns,
  isRunning,
  machineText,
  press,
  sheetTextsOnDisk,
  sleep,
  startApp,
  toTypewriter,
  waitFor,
  waitForExit,
  type HostApp,
} from './app-support';

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-writer-'));
const fresh = freshFolders(temp);
let app: HostApp | null = null;

async function stopApp(): Promise<void> {
  await app?.stop();
  app = null;
}

async function setAside(session: Session): Promise<void> {
  await press(session, Keys.Escape);
  await clickText(session, 'button', '\u2190 Set manuscript aside');
  await waitFor(session, "return !document.body.classList.contains('typewriter-screen') && !!document.querySelector('.book-top__title')");
}

beforeAll(requireHostWindow);

afterEach(stopApp);
afterAll(() => removeTempFolder(temp));

describe('a writer in the host window', () => {
  it('is asked where the books live on a first start without a workspace', async () => {
    const { dataHome } = fresh();
    app = await startApp({ dataHome });
    await waitFor(app.session, "return document.querySelector('.lib-setup__heading')?.textContent === 'Where should your books live?'");
    expect(await app.session.executeSync('return document.querySelector(\'[data-action="go"]\').disabled')).toBe(true);
    expect(existsSync(path.join(dataHome, 'app.folioloom.desktop', 'workspace.json'))).toBe(false);
  });

  it('makes a book, types two sheets, ejects, sets aside, and finds the text again after leaving and reopening', async () => {
    const { dataHome, workspace } = fresh();
    app = await startApp({ dataHome, workspace });
    const { session } = app;
    await createBook(session, 'Harbour');
    expect(JSON.parse(readFileSync(path.join(dataHome, 'app.folioloom.desktop', 'workspace.json'), 'utf8'))).toEqual({ rootPath: workspace });
    await toTypewriter(session);
    await session.typeText('The first sheet', 10);
    await ejectByReturns(session);
    await session.typeText('The second sheet', 10);
    await setAside(session);
    await press(session, Keys.Escape);
    await waitFor(session, "return document.querySelector('.lib-counts')?.textContent === '1 manuscript in the library · 2 sheets'");
    expect(sheetTextsOnDisk(workspace, 'Harbour').sort()).toEqual(['The first sheet', 'The second sheet']);
    await clickOn(session, '.lib-folder');
    await waitFor(session, "return document.querySelector('.book-top__title')?.value === 'Harbour'");
    await toTypewriter(session);
    expect(await machineText(session)).toBe('The second sheet');
  });

  it('keeps what was typed right before the window is closed, and shows it after a restart', async () => {
    const { dataHome, workspace } = fresh();
    app = await startApp({ dataHome, workspace });
    await createBook(app.session, 'Closing');
    await toTypewriter(app.session);
    await app.session.typeText('Typed, then closed', 5);
    const pid = app.pid;
    process.kill(pid, 'SIGTERM');
    await waitForExit(pid);
    await stopApp();
    expect(sheetTextsOnDisk(workspace, 'Closing')).toEqual(['Typed, then closed']);
    app = await startApp({ dataHome, workspace });
    await toTypewriter(app.session);
    expect(await machineText(app.session)).toBe('Typed, then closed');
  });

  it('keeps what was typed 3 s before the host is killed', async () => {
    const { dataHome, workspace } = fresh();
    app = await startApp({ dataHome, workspace });
    await createBook(app.session, 'Killed');
    await toTypewriter(app.session);
    await app.session.typeText('Three seconds before the end', 5);
    await sleep(3000);
    process.kill(app.pid, 'SIGKILL');
    await waitForExit(app.pid);
    await stopApp();
    app = await startApp({ dataHome, workspace });
    await toTypewriter(app.session);
    expect(await machineText(app.session)).toBe('Three seconds before the end');
  });

  it('keeps what was typed before a 2 s pause and more than 6 s before a kill in the middle of typing', async () => {
    const { dataHome, workspace } = fresh();
    app = await startApp({ dataHome, workspace });
    await createBook(app.session, 'Typing on');
    await toTypewriter(app.session);
    await app.session.typeText('paused ', 5);
    await sleep(2000);
    // about ten keys a second, on and on, until the host is killed after 9 s
    const stream = 'abcdefghijklmnopqrstuvwxyz'.repeat(6);
    const typing = app.session.typeText(stream, 90).catch(() => undefined);
    const started = Date.now();
    await sleep(2500);
    // what the sheet showed 6 s and more before the kill must all be on disk after it
    const early = await machineText(app.session);
    const earlyAt = Date.now();
    await sleep(Math.max(0, 9000 - (Date.now() - started)));
    const killedAt = Date.now();
    process.kill(app.pid, 'SIGKILL');
    await typing;
    await waitForExit(app.pid);
    await stopApp();
    const [text] = sheetTextsOnDisk(workspace, 'Typing on');
    expect(killedAt - earlyAt).toBeGreaterThanOrEqual(6000);
    expect(early.length).toBeGreaterThan('paused '.length);
    expect(text?.startsWith(early)).toBe(true);
    // a kill in the middle of a save leaves its trace, and the next opening of the book tells
    // of it; a kill between saves leaves none, and nothing is told
    const interrupted = interruptedSaveOnDisk(workspace, 'Typing on');
    app = await startApp({ dataHome, workspace });
    await toTypewriter(app.session);
    const told = await app.session.executeSync<string | null>("return document.querySelector('.storage-error__message')?.textContent ?? null");
    if (interrupted) expect(told).toMatch(/^The last save of \u201cTyping on\u201d was interrupted\. /);
    else expect(told).toBeNull();
    if (interrupted) await clickText(app.session, 'button', 'OK');
    // the sheet shows its record and, after it, what the keystroke log kept of the last seconds
    const shown = await machineText(app.session);
    expect(shown.startsWith(text!)).toBe(true);
    expect(sheetTextsOnDisk(workspace, 'Typing on')).toEqual([shown]);
  });
});

/**
 * Whether a save of the book was cut off: its pending marker is still there, or a temporary
 * copy stands where its file is missing (the copy then takes the file's place at the opening).
 */
function interruptedSaveOnDisk(workspace: string, book: string): boolean {
  const data = path.join(workspace, book, '.clattern');
  if (existsSync(path.join(data, 'pending.json'))) return true;
  return ['', 'sheets', 'cut', 'history'].some((sub) => {
    const folder = path.join(data, sub);
    if (!existsSync(folder)) return false;
    return readdirSync(folder).some((name) => {
      const copyOf = /^(.+?)(\.[a-z0-9]{8})?\.tmp$/.exec(name)?.[1];
      return copyOf !== undefined && !existsSync(path.join(folder, copyOf));
    });
  });
}

describe('bad workspaces in the host window', () => {
  it('shows the overlay for a workspace that is not a readable folder, and starts on the setup screen', async () => {
    const { dataHome, workspace } = fresh();
    writeFileSync(workspace, 'not a folder');
    app = await startApp({ dataHome, workspace });
    await waitFor(app.session, "return document.querySelector('.storage-error h2')?.textContent === 'Could not save or read'");
    const shown = await app.session.executeSync<string[]>("return ['.storage-error__message', '.storage-error__path'].map((s) => document.querySelector(s)?.textContent ?? '')");
    expect(shown[0]!.length).toBeGreaterThan(0);
    expect(await app.session.executeSync("return !!document.querySelector('.lib-setup__heading')")).toBe(true);
    expect(readFileSync(workspace, 'utf8')).toBe('not a folder');
  });

  it('shows the overlay for a corrupt library.json and leaves it as it was', async () => {
    const { dataHome, workspace } = fresh();
    app = await startApp({ dataHome, workspace });
    await createBook(app.session, 'Kept');
    await stopApp();
    const index = path.join(workspace, 'library.json');
    const torn = readFileSync(index, 'utf8').slice(0, 40);
    writeFileSync(index, torn);
    app = await startApp({ dataHome, workspace });
    await waitFor(app.session, "return document.querySelector('.storage-error__message')?.textContent === 'file is corrupt and is not valid JSON'");
    expect(await app.session.executeSync("return document.querySelector('.storage-error__path').textContent")).toBe('library.json');
    await sleep(1500);
    expect(readFileSync(index, 'utf8')).toBe(torn);
  });

  it.each([
    ['moved away as a file manager moves it to the trash, a file taking its place', 'moved'],
    ['deleted outright', 'deleted'],
  ])('keeps the text in the machine and names the folder when the workspace is %s, then saves into the folder chosen again', async (_label, way) => {
    const { dataHome, workspace } = fresh();
    const answerFile = `${workspace}-answer`;
    writeFileSync(answerFile, '');
    app = await startApp({ dataHome, workspace, env: { FOLIOLOOM_CI_DIALOG_ANSWER: answerFile } });
    await createBook(app.session, 'Vanishing');
    await toTypewriter(app.session);
    const away = `${workspace}-trashed`;
    if (way === 'moved') {
      renameSync(workspace, away);
      writeFileSync(workspace, 'in the way');
    } else {
      // gone from its place at once; what the window was writing at that moment lands in the
      // folder taken away, which goes with the suite's other folders once the window has ended
      renameSync(workspace, away);
    }
    await app.session.typeText('Not lost', 5);
    const shown = await waitFor<string[]>(
      app.session,
      "return ['.storage-error__message', '.storage-error__path'].map((s) => document.querySelector(s)?.textContent ?? '')",
      (texts) => texts[0] !== '',
    );
    expect(shown).toEqual(['The workspace folder is not there any more: it was moved or deleted, or its drive is not connected.', workspace]);
    expect(await machineText(app.session)).toBe('Not lost');
    // nothing is written where the folder was: the writer's books are not split over two folders
    await sleep(2500);
    if (way === 'moved') expect(readFileSync(workspace, 'utf8')).toBe('in the way');
    else expect(existsSync(workspace)).toBe(false);
    // the way out: the folder chosen again (here a new one in its place), and what was typed is saved there
    const chosen = `${workspace}-again`;
    writeFileSync(answerFile, chosen);
    await clickText(app.session, 'button', 'Choose folder again\u2026');
    for (let waited = 0; sheetTextsOnDisk(chosen, 'Vanishing').length === 0 && waited < 10_000; waited += 200) await sleep(200);
    expect(sheetTextsOnDisk(chosen, 'Vanishing')).toEqual(['Not lost']);
    // the overlay goes once everything is saved in the folder chosen again
    const overlay = await waitFor<string | null>(app.session, "return document.querySelector('.storage-error')?.textContent ?? null", (text) => text === null).catch(() => 'still shown');
    expect(overlay).toBeNull();
  });

  it('stays open once when the closing save fails, with the failure shown, and closes when asked again', async () => {
    const { dataHome, workspace } = fresh();
    app = await startApp({ dataHome, workspace });
    await createBook(app.session, 'Unsaved');
    await toTypewriter(app.session);
    // taken away from its place at once, while the window may be writing into it
    renameSync(workspace, `${workspace}-trashed`);
    await app.session.typeText('Nowhere to go', 5);
    const requestClose = () => app!.session.executeSync("window.folioloomHost.invoke('automation_close_window').catch(() => {})").catch(() => undefined);
    await requestClose();
    await sleep(2000);
    expect(isRunning(app.pid)).toBe(true);
    expect(await app.session.executeSync('return document.querySelector(".storage-error__message")?.textContent ?? null')).toBe(
      'The workspace folder is not there any more: it was moved or deleted, or its drive is not connected.',
    );
    expect(await app.session.executeSync('return document.querySelector(".storage-error__note")?.textContent ?? ""')).toBe('Not closed: the last changes could not be saved. Close again to quit without them.');
    await requestClose();
    await waitForExit(app.pid, 8000);
  });

  it('refuses a second window on the same workspace', async () => {
    const first = fresh();
    app = await startApp(first);
    await createBook(app.session, 'Shared');
    const second = await startApp({ dataHome: path.join(temp, 'data-second'), workspace: first.workspace });
    try {
      await waitFor(
        second.session,
        "return document.querySelector('.storage-error__message')?.textContent === 'This workspace folder is open in another folioloom window. Close it there, then try again.'",
        undefined,
        20_000,
      );
    } finally {
      await second.stop();
    }
    // the first window still works in its folder
    await toTypewriter(app.session);
    await app.session.typeText('Still mine', 5);
    await sleep(2500);
    expect(sheetTextsOnDisk(first.workspace, 'Shared')).toEqual(['Still mine']);
  });
});
