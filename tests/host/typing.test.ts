// Typing in the real host window under Xvfb: key presses travel through WebKitGTK's
// input path into the typewriter and land on the paper as glyphs.
import { mkdtempSync } from 'node:fs';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Keys, hostBinary, newSession, startDriver, type Driver, type Session, removeTempFolder } from './webdriver';
import { createBook, toTypewriter, waitFor } from './app-support';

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
});
