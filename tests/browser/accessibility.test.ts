// Every screen, overlay and menu of the program checked by axe-core in Chromium: nothing a
// screen reader or a keyboard user would meet as a critical or serious fault, and every
// control with a name.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium } from '../support/browser';
import { openApp, typeOnMachine } from './app-support';

// pictures of every screen checked, for a person to look at, when a folder is named
const shots = process.env.FOLIOLOOM_SHOTS;
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

let browser: Browser;
beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
});

interface Finding {
  where: string;
  rule: string;
  impact: string;
  targets: string[];
}

/** The critical and serious findings of axe-core on the page as it shows now. */
async function audit(page: Page, where: string): Promise<Finding[]> {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: axeSource });
  const violations = await page.evaluate(async () => {
    const axe = (window as unknown as { axe: { run(context: Document, options: object): Promise<{ violations: { id: string; impact: string | null; nodes: { target: string[] }[] }[] }> } }).axe;
    const result = await axe.run(document, { resultTypes: ['violations'] });
    return result.violations.map((v) => ({ rule: v.id, impact: v.impact ?? '', targets: v.nodes.slice(0, 4).map((n) => n.target.join(' ')) }));
  });
  return violations.filter((v) => v.impact === 'critical' || v.impact === 'serious').map((v) => ({ where, ...v }));
}

describe('every screen for a screen reader', () => {
  it('has no critical or serious accessibility faults on any screen, overlay or menu', async () => {
    const { context, page } = await openApp(browser, `axe-${Date.now()}`);
    const found: Finding[] = [];
    const check = async (where: string) => {
      found.push(...(await audit(page, where)));
      if (shots) await page.screenshot({ path: `${shots}/axe-${where.replace(/[^a-z0-9]+/gi, '-')}.png` });
    };

    await page.getByText('Where should your books live?').waitFor();
    await check('setup');
    await page.getByRole('button', { name: 'Choose folder…' }).click();
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.getByText('What shall we type today?').waitFor();
    await check('library, empty');

    await page.keyboard.press('Control+n');
    await page.getByRole('textbox', { name: 'Book title' }).waitFor();
    await check('new book box');
    await page.getByRole('button', { name: 'Create' }).click();
    await page.locator('.ol-field-error:not([hidden])').waitFor();
    await check('new book box, refused');
    await page.getByRole('textbox', { name: 'Book title' }).fill('Audit');
    await page.getByRole('button', { name: 'Create' }).click();
    await page.getByRole('button', { name: 'To the typewriter' }).waitFor();

    for (const space of ['spark', 'material', 'journal', 'manuscript', 'structure', 'bound', 'cut']) {
      await page.locator(`.rail__item[data-space="${space}"]`).click();
      await page.waitForTimeout(300);
      await check(`book screen, ${space}`);
    }
    await page.locator('.rail__item[data-space="material"]').click();
    await page.locator('.desk-view .add-menu__button').click();
    await check('desk, "+" menu');
    await page.getByRole('menuitem', { name: 'Card' }).click();
    await page.locator('.desk-item--sticker').click({ button: 'right' });
    await page.locator('.sticker-menu').waitFor();
    await check('desk, note menu');
    await page.keyboard.press('Escape');
    await page.locator('.rail__item[data-space="structure"]').click();
    await page.locator('.structure-view .add-menu__button').click();
    await check('structure, "+" menu');
    await page.getByRole('menuitem', { name: 'Chapter' }).click();
    await page.keyboard.press('Enter');
    await page.locator('.structure-view .add-menu__button').click();
    await page.getByRole('menuitem', { name: 'Sheet' }).click();
    await page.locator('.structure-strip .sheet-card').waitFor();
    await check('structure with a chapter and a sheet');
    await page.locator('.structure-strip .sheet-card').click({ button: 'right' });
    await page.locator('.card-menu').waitFor();
    await check('structure, sheet card menu');
    await page.keyboard.press('Escape');
    await page.locator('.rail__item[data-space="bound"]').click();
    await page.locator('.bound-view').waitFor();
    const save = page.locator('.bound-view button', { hasText: 'Save' }).first();
    if (await save.count()) {
      await save.click();
      await check('bound, save menu');
      await page.keyboard.press('Escape');
    }

    await page.getByRole('button', { name: 'To the typewriter' }).click();
    await page.waitForFunction(() => document.body.classList.contains('typewriter-screen'));
    await typeOnMachine(page, 'Audit');
    await page.keyboard.press('Escape');
    await page.mouse.move(640, 790);
    await page.locator('.tw-panel--bottom.is-shown').waitFor();
    // contrast is judged on the panels as they stand, not half faded in
    await page.waitForFunction(() => [...document.querySelectorAll('.tw-panel')].every((panel) => panel.getAnimations({ subtree: true }).every((a) => a.playState !== 'running')));
    await check('typewriter, both panels');
    await page.locator('.typewriter [data-act="export-menu"]').click();
    await check('typewriter, sheet export menu');
    await page.keyboard.press('Escape');
    await page.locator('.typewriter [data-act="settings"]').click();
    await page.locator('dialog[open]').waitFor();
    await check('typewriter, settings dialog');
    await page.keyboard.press('Escape');

    await page.locator('.typewriter [data-act="leave"]').click();
    await page.waitForFunction(() => !document.body.classList.contains('typewriter-screen'));
    await page.keyboard.press('Escape');
    await page.getByText('What shall we type today?').waitFor();
    await check('library with a book');
    await page.locator('.lib-folder').first().click({ button: 'right' });
    await page.waitForTimeout(200);
    await check('library, folder menu');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Control+k');
    await page.waitForTimeout(200);
    await check('search box');
    await page.keyboard.type('Audit');
    await page.waitForTimeout(500);
    await check('search box with hits');

    const summary = found.map((f) => `${f.impact} ${f.rule} on ${f.where}: ${f.targets.join(', ')}`);
    console.log(`axe-core: ${found.filter((f) => f.impact === 'critical').length} critical, ${found.filter((f) => f.impact === 'serious').length} serious\n${summary.join('\n')}`);
    expect(summary).toEqual([]);
    await context.close();
  }, 240_000);
});
