// A writer who uses no pointer at all, in the real window with real X keys: the folder
// chosen, a book made, a sheet typed and ejected, a part and a chapter added on the
// structure and the sheet filed into the chapter, the book read bound and saved as PDF, and
// back to the library. Every control the focus stops at must show that it has the focus.
// The person at the folder and save dialogs is played through the automation answer file.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startApp, waitFor, xInput, type HostApp, type XInput } from './app-support';
import { removeTempFolder, type Session } from './webdriver';

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-host-keys-'));
const workspace = path.join(temp, 'workspace');
const answerFile = path.join(temp, 'dialog-answer');
const pdf = path.join(temp, 'By keys.pdf');
let app: HostApp;
let keys: XInput;
let session: Session;

beforeAll(async () => {
  if (!process.env.DISPLAY) throw new Error('DISPLAY is not set: run the host suite under `xvfb-run -a` (scripts/test.sh does)');
  mkdirSync(workspace);
  writeFileSync(answerFile, workspace);
  app = await startApp({ dataHome: path.join(temp, 'data'), env: { FOLIOLOOM_CI_DIALOG_ANSWER: answerFile } });
  session = app.session;
  keys = xInput(app);
});

afterAll(async () => {
  await app?.stop();
  await removeTempFolder(temp);
});

/** The focused control's label, else its text; and whether it shows the focus. */
const focused = (session: Session) =>
  session.executeSync<{ name: string; visible: boolean }>(`
    const active = document.activeElement;
    return { name: (active?.getAttribute('aria-label') ?? active?.textContent ?? '').trim(), visible: !!active?.matches(':focus-visible') };`);

/** Tab (or Shift+Tab) until the focus is on a control of that name, as a keyboard user finds it. */
async function tabTo(name: string | RegExp, back = false): Promise<void> {
  let now = await focused(session);
  for (let presses = 0; presses < 60; presses++) {
    if (typeof name === 'string' ? now.name === name : name.test(now.name)) {
      expect(now.visible, `the focus on ${now.name} shows`).toBe(true);
      return;
    }
    keys.key(back ? 'shift+Tab' : 'Tab');
    now = await focused(session);
  }
  throw new Error(`no control named ${String(name)} on the way of Tab; last ${now.name}`);
}

const shows = (script: string) => waitFor<boolean>(session, `return ${script}`);

// FOLIOLOOM_SHOTS=<folder> keeps a picture of each screen on the way, to look at
function picture(name: string): void {
  const folder = process.env.FOLIOLOOM_SHOTS;
  if (folder) keys.picture(path.join(folder, `keys-${name}.png`));
}

describe('a writer without a pointer in the host window', () => {
  it('goes from the setup to a PDF of a bound book and back to the library with the keyboard alone', async () => {
    await shows("document.body.textContent.includes('Where should your books live?')");
    await tabTo('Choose folder…');
    picture('1-setup');
    keys.key('Return');
    await tabTo('Continue');
    keys.key('Return');
    await shows("document.body.textContent.includes('What shall we type today?')");

    keys.key('ctrl+n');
    await shows("document.activeElement?.matches('.ol-new-book input') ?? false");
    keys.type('By keys');
    keys.key('Return');
    await shows("!!document.querySelector('.book-top__title')");
    await tabTo('To the typewriter');
    picture('2-book');
    keys.key('Return');
    await shows("document.body.classList.contains('typewriter-screen')");
    keys.type('Typed without a mouse');
    await shows("document.querySelectorAll('.paper-glyphs .glyph').length === 'Typedwithoutamouse'.length");
    // the lever: carriage returns down the sheet until it comes out
    for (let i = 0; i < 80; i++) {
      if (await session.executeSync<boolean>("return document.querySelectorAll('.paper-glyphs .glyph').length === 0")) break;
      keys.key('Return');
    }
    await shows("document.querySelectorAll('.paper-glyphs .glyph').length === 0");
    keys.key('Escape');
    await tabTo('← Set manuscript aside', true);
    picture('3-typewriter');
    keys.key('Return');
    await shows("!document.body.classList.contains('typewriter-screen')");

    // the structure: a part, a chapter in it, and the sheet from Unsorted filed there
    await tabTo(/^Structure/);
    keys.key('Return');
    await shows("!!document.querySelector('.structure-view')");
    for (const item of ['Part', 'Chapter', 'From unsorted']) {
      await tabTo('Add');
      keys.key('Down');
      for (let i = 0; i < 8 && (await focused(session)).name !== item; i++) keys.key('Down');
      expect((await focused(session)).name).toBe(item);
      keys.key('Return');
      if (item !== 'From unsorted') {
        await shows("document.activeElement?.matches('.structure-bar input') ?? false");
        keys.key('Return');
      }
    }
    await shows("!!document.querySelector('dialog[open] input[type=\"checkbox\"]')");
    for (let i = 0; i < 10 && !(await session.executeSync<boolean>("return document.activeElement?.type === 'checkbox'")); i++) keys.key('Tab');
    expect(await session.executeSync<string>("return document.activeElement?.closest('label, li, [class*=\"row\"]')?.textContent ?? ''")).toContain('Typed without a mouse');
    keys.key('space');
    await tabTo('Add');
    keys.key('Return');
    await shows("!!document.querySelector('.structure-strip .sheet-card')");
    picture('4-structure');
    // the chapter out of its part and back with Alt and the arrows, which the web view would
    // otherwise take for back and forward
    const chapterInPart = "!!document.querySelector('.structure-part .structure-chapter')";
    await tabTo('Chapter title', true);
    keys.key('alt+Left');
    await shows(`!${chapterInPart} && !!document.querySelector('.structure-tree > .structure-chapter')`);
    expect((await focused(session)).name).toBe('Chapter title');
    keys.key('alt+Right');
    await shows(chapterInPart);

    // read bound, and saved as PDF from the bound view's menu to the path the dialog gives
    await tabTo(/^Bound/, true);
    keys.key('Return');
    await shows("!!document.querySelector('.bound-view')");
    writeFileSync(answerFile, pdf);
    await tabTo(/^Save/);
    keys.key('Return');
    await tabTo('PDF');
    picture('5-bound-save');
    keys.key('Return');
    await waitFor<boolean>(session, 'return true', () => existsSync(pdf) && readFileSync(pdf).subarray(0, 5).toString() === '%PDF-', 60_000);

    // Escape closes the save menu, if it stayed open with its message, then leaves the book
    const inLibrary = () => session.executeSync<boolean>("return document.body.textContent.includes('What shall we type today?')");
    for (let i = 0; i < 3 && !(await inLibrary()); i++) {
      keys.key('Escape');
      await waitFor<boolean>(session, "return !document.querySelector('.save-menu')").catch(() => false);
    }
    await shows("document.body.textContent.includes('What shall we type today?')");
    picture('6-library');
    const order = JSON.parse(readFileSync(path.join(workspace, 'By keys', '.clattern', 'order.json'), 'utf8')) as { byScene: Record<string, string[]>; unsorted: string[] };
    expect(Object.values(order.byScene).flat()).toHaveLength(1);
    expect(order.unsorted).toEqual([]);
  });
});
