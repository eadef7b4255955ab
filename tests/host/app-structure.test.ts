// The outline in the real window under Xvfb: a book is made, a chapter added on the
// structure, a blank sheet added to it and opened on the typewriter, typed on and set
// aside; back on the structure the chapter's strip shows the sheet with its text, and the
// book's order on disk files it in that chapter.
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { Keys, requireHostWindow, removeTempFolder } from './webdriver';
import { chooseFromAdd, clickOn, clickText, createBook, onTypewriter, press, sheetTextsOnDisk, startApp, toSpace, waitFor, type HostApp } from './app-support';

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-structure-'));
let app: HostApp | null = null;

beforeAll(requireHostWindow);
afterEach(async () => {
  await app?.stop();
  app = null;
});
afterAll(() => removeTempFolder(temp));

describe('the structure in the host window', () => {
  it('adds a chapter, types a sheet of it on the typewriter and shows it in the chapter\'s strip after setting it aside', async () => {
    const workspace = path.join(temp, 'workspace');
    app = await startApp({ dataHome: path.join(temp, 'data'), workspace });
    const { session } = app;
    await createBook(session, 'Outline');
    await toSpace(session, 'structure', '.structure-view');

    await chooseFromAdd(session, '.structure-view', 'Chapter');
    await waitFor(session, "return document.activeElement?.value === 'Chapter 1'");
    await chooseFromAdd(session, '.structure-view', 'Sheet');
    await waitFor(session, "return !!document.querySelector('.structure-strip .sheet-card')");

    // the card is opened from the keyboard, as a double-click would
    await clickOn(session, '.structure-strip .sheet-card');
    await press(session, Keys.Enter);
    await onTypewriter(session);
    await session.typeText('Into the first chapter', 10);
    await press(session, Keys.Escape);
    await clickText(session, 'button', '\u2190 Set manuscript aside');
    await waitFor(session, "return !document.body.classList.contains('typewriter-screen') && !!document.querySelector('.book-top__title')");
    await toSpace(session, 'structure', '.structure-view');
    const preview = await waitFor<string>(
      session,
      "return document.querySelector('.structure-strip .sheet-card .sheet-card__preview:not(.is-pending)')?.textContent ?? ''",
      (text) => text.trim() === 'Into the first chapter',
    );
    expect(preview.trim()).toBe('Into the first chapter');
    expect(await session.executeSync<number>("return document.querySelectorAll('.structure-strip .sheet-card').length")).toBe(1);

    // leaving the book saves it whole
    await press(session, Keys.Escape);
    await waitFor(session, "return !!document.querySelector('.lib-heading')");
    const clattern = path.join(workspace, 'Outline', '.clattern');
    const structure = JSON.parse(readFileSync(path.join(clattern, 'structure.json'), 'utf8')) as { id: string; title: string }[];
    const order = JSON.parse(readFileSync(path.join(clattern, 'order.json'), 'utf8')) as { byScene: Record<string, string[]> };
    expect(structure.map((node) => node.title)).toEqual(['Chapter 1']);
    expect(order.byScene[structure[0]!.id]).toHaveLength(1);
    expect(sheetTextsOnDisk(workspace, 'Outline')).toEqual(['Into the first chapter']);
  });
});
