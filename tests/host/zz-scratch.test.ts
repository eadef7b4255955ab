import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, it } from 'vitest';
import { createBook, startApp, sleep, toSpace, waitFor, type HostApp } from './app-support';
import { removeTempFolder } from './webdriver';

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-scratch-'));
let app: HostApp | null = null;
afterAll(async () => { await app?.stop(); removeTempFolder(temp); });

it('scratch', async () => {
  app = await startApp({ dataHome: path.join(temp, 'data'), workspace: path.join(temp, 'ws') });
  const { session } = app;
  await createBook(session, 'Salt');
  await toSpace(session, 'journal', '.journal-view');
  await session.executeSync("document.querySelector('.round-add, [aria-label=\"New entry\"]')?.click()");
  await waitFor(session, "return document.activeElement?.classList.contains('journal-text')");
  const rect = await session.windowRect();
  console.log('rect', rect);
  const target = await session.executeSync<{x:number;y:number}>(`const r = document.querySelector('.rail__item[data-space="spark"]').getBoundingClientRect(); return {x: r.left + r.width/2, y: r.top + r.height/2, sx: window.screenX, sy: window.screenY}`);
  console.log('target', target);
  await session.executeSync(`
    window.__log = [];
    for (const type of ['keydown','pointerdown','mousedown','focusout','click','change']) window.addEventListener(type, (e) => window.__log.push([type, e.key ?? '', Math.round(e.timeStamp), e.target?.tagName ?? '', Math.round(performance.now())]), true);
    setTimeout(() => { const end = performance.now() + 1500; while (performance.now() < end) {} }, 50);
  `);
  await sleep(150);
  execFileSync('xdotool', ['type', '--delay', '40', 'The Salt Flats']);
  execFileSync('xdotool', ['mousemove', String(Math.round(rect.x + target.x)), String(Math.round(rect.y + target.y)), 'click', '1']);
  await sleep(2500);
  console.log(JSON.stringify(await session.executeSync('return window.__log')));
  console.log(JSON.stringify(await session.executeSync("return [document.querySelector('.journal-text')?.value ?? null, document.activeElement?.tagName]")));
  await toSpace(session, 'journal', '.journal-view');
  console.log(JSON.stringify(await session.executeSync("return [...document.querySelectorAll('.journal-text')].map(t => t.value)")));
});
