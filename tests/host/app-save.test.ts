// Saving from the real window under Xvfb: Ctrl+S on the typewriter opens the save menu,
// the keyboard chooses TXT and saves, and the file lands where the platform's save
// dialog pointed (in automation mode the test answers the dialog through a file the host
// reads in its place). A cancelled dialog, a folder that has become read-only and a file
// name the file system refuses each leave a clear message, the sheet untouched and the
// menu usable. "Change…" in desk settings moves the program to another workspace.
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Keys, requireHostWindow, type Session, removeTempFolder } from './webdriver';
import { clickText, createBook, machineText, press, pressCtrl, startApp, toTypewriter, waitFor, type HostApp } from './app-support';

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-save-'));
const answerFile = path.join(temp, 'dialog-answer');
const workspace = path.join(temp, 'workspace');
const otherWorkspace = path.join(temp, 'other-workspace');
const readOnly = path.join(temp, 'read-only');
const asRoot = process.getuid?.() === 0;
let app: HostApp;
let session: Session;

const answer = (chosen: string) => writeFileSync(answerFile, chosen);
const MENU_STATE = `
  const menu = document.querySelector('.save-menu');
  const message = menu?.querySelector('.save-message');
  return { open: !!menu, message: message && !message.hidden ? message.textContent : '', action: menu?.querySelector('.save-action')?.textContent ?? '', busy: !!menu?.querySelector('.save-action[aria-busy]') };`;

/** Enter in the menu, then what the menu shows once the save has ended. */
async function saveAnswered(s: Session): Promise<{ open: boolean; message: string; action: string }> {
  await press(s, Keys.Enter);
  return waitFor<{ open: boolean; message: string; action: string; busy: boolean }>(s, MENU_STATE, (state) => !state.busy && (!state.open || state.message !== ''));
}

beforeAll(async () => {
  requireHostWindow();
  mkdirSync(readOnly);
  mkdirSync(otherWorkspace);
  answer('');
  app = await startApp({ dataHome: path.join(temp, 'data'), workspace, env: { FOLIOLOOM_CI_DIALOG_ANSWER: answerFile } });
  session = app.session;
});

afterAll(async () => {
  await app?.stop();
  if (asRoot) execFileSync('chattr', ['-i', readOnly], { stdio: 'ignore' });
  chmodSync(readOnly, 0o755);
  await removeTempFolder(temp);
});

describe('saving in the host window', () => {
  it('saves the sheet as TXT with Ctrl+S and the keyboard, to the path the dialog gave', async () => {
    await createBook(session, 'Harbour');
    await toTypewriter(session);
    await session.typeText('Lamp room');
    await waitFor(session, "return document.querySelectorAll('.paper-glyphs .glyph').length === 8");
    await pressCtrl(session, 's');
    await waitFor(session, "return document.activeElement?.closest('.save-menu') !== null && document.activeElement?.textContent === 'Current sheet'");
    // Shift+Tab, which the GTK web view passes on without a key name, stays in the menu and goes back
    await session.pressKeys([{ type: 'keyDown', value: Keys.Shift }, { type: 'keyDown', value: Keys.Tab }, { type: 'keyUp', value: Keys.Tab }, { type: 'keyUp', value: Keys.Shift }]);
    expect(await session.executeSync("return document.activeElement?.closest('.save-menu') !== null && document.activeElement?.textContent !== 'Current sheet'")).toBe(true);
    await press(session, Keys.Tab);
    expect(await session.executeSync('return document.activeElement.textContent')).toBe('Current sheet');
    await press(session, Keys.Tab);
    await press(session, Keys.ArrowDown, 3);
    expect(await session.executeSync('return document.activeElement.textContent')).toBe('TXT');
    const target = path.join(temp, 'lamp room.txt');
    answer(target);
    const after = await saveAnswered(session);
    expect(after.open).toBe(false);
    const written = readFileSync(target, 'utf8');
    expect(written.trim()).toBe('Lamp room');
    expect(written.endsWith('Lamp room\n')).toBe(true);
    expect(await machineText(session)).toBe('Lamp room');
  });

  it.each([
    ['a cancelled dialog', () => '', (message: string) => expect(message).toBe('Save cancelled.')],
    [
      'a folder that has become read-only',
      () => {
        chmodSync(readOnly, 0o555);
        if (asRoot) execFileSync('chattr', ['+i', readOnly]);
        return path.join(readOnly, 'sheet.txt');
      },
      (message: string) => expect(message).toMatch(new RegExp(`^Could not save \u201c${readOnly}/sheet.txt\u201d: .*(permission|not permitted|denied|read-only)`, 'i')),
    ],
    ['a file name the file system refuses', () => path.join(temp, `${'x'.repeat(300)}.txt`), (message: string) => expect(message).toBe(`Could not save \u201c${path.join(temp, `${'x'.repeat(300)}.txt`)}\u201d: File name too long (os error 36)`)],
  ])('after %s shows why in the menu, keeps the sheet and saves on the next try', async (_case, chosen, judge) => {
    await pressCtrl(session, 's');
    await waitFor(session, "return !!document.querySelector('.save-menu')");
    answer(chosen());
    const failed = await saveAnswered(session);
    expect(failed.open).toBe(true);
    expect(failed.action).toBe('Save');
    judge(failed.message);
    expect(await machineText(session)).toBe('Lamp room');

    // the same menu saves once the dialog points somewhere writable
    const retry = path.join(temp, `retry-${_case.length}.txt`);
    answer(retry);
    const saved = await saveAnswered(session);
    expect(saved.open).toBe(false);
    expect(readFileSync(retry, 'utf8').trim()).toBe('Lamp room');
  });

  it('saves the sheet snapshot from the panel through the save dialog as a PNG picture', async () => {
    const target = path.join(temp, 'snapshot.png');
    answer(target);
    await session.executeSync("document.querySelector('[data-act=\"export-png\"]').click()");
    await waitFor(session, 'return true', () => existsSync(target) && readFileSync(target).length > 1000, 30_000);
    const png = readFileSync(target);
    expect(png.subarray(0, 8)).toEqual(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
    expect(await machineText(session)).toBe('Lamp room');
  });

  it('moves to another workspace with "Change…" in desk settings and shows its library', async () => {
    // Ctrl+S brought the top panel in; Escape would take it away again
    if (!(await session.executeSync<boolean>("return document.querySelector('.tw-panel--top').classList.contains('is-shown')"))) await press(session, Keys.Escape);
    await clickText(session, 'button', '\u2190 Set manuscript aside');
    await waitFor(session, "return !document.body.classList.contains('typewriter-screen') && !!document.querySelector('.book-top__title')");
    await press(session, Keys.Escape);
    await waitFor(session, "return !!document.querySelector('.lib-heading')");
    await clickText(session, 'button', 'Settings');
    await waitFor(session, "return [...document.querySelectorAll('h2')].some((h) => h.textContent === 'Desk settings')");
    expect(await session.executeSync("return document.querySelector('.desk-settings__folder').textContent")).toBe(workspace);
    answer(otherWorkspace);
    await clickText(session, 'button', 'Change\u2026');
    await waitFor(session, "return !!document.querySelector('.lib-heading') && !document.querySelector('.desk-settings')");
    const line = await waitFor<string>(session, "return document.body.textContent.includes('0 manuscripts in the library') ? 'empty' : ''");
    expect(line).toBe('empty');
    expect(readdirSync(otherWorkspace).length).toBeGreaterThan(0);
    await clickText(session, 'button', 'Settings');
    await waitFor(session, `return document.querySelector('.desk-settings__folder')?.textContent === ${JSON.stringify(otherWorkspace)}`);
    // the first workspace keeps its book
    expect(existsSync(path.join(workspace, 'Harbour'))).toBe(true);
  });
});
