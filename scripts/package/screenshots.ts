// The software centre's screenshots, taken of the real window on the display this runs
// on (scripts/package.sh gives it a virtual one): the library, a book and the typewriter
// with a sheet in the machine. The pictures are the window's own pixels as the X server
// holds them (ImageMagick's import): WebKit's WebDriver screenshot now and then never
// answers. Run through the TypeScript runner:
//   node scripts/bench/run.mjs scripts/package/screenshots.ts <out folder>
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createBook, sleep, startApp, toTypewriter, waitFor, type HostApp } from '../../tests/host/app-support';
import { Keys, removeTempFolder, type Session } from '../../tests/host/webdriver';

const out = path.resolve(process.argv[2] ?? path.join('build', 'package', 'files', 'screenshots'));

const step = (text: string) => process.stdout.write(`[screenshots] ${text}\n`);

const OPENING = [
  'The lamp had burned all night, and Ada',
  'wrote the log by its last light: wind',
  'north-east, sea rising, one ship seen',
  'and lost again behind the rain.',
];

async function backToLibrary(session: Session): Promise<void> {
  await session.pressKeys([{ type: 'keyDown', value: Keys.Escape }, { type: 'keyUp', value: Keys.Escape }]);
  await waitFor(session, "return !!document.querySelector('.lib-heading')");
}

/** The program's window: its title, at the inner size it opens with (no window manager here). */
function programWindow(): string {
  const tree = spawnSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' }).stdout;
  const found = /^\s+(0x[0-9a-f]+) "folioloom": \("folioloom" "Folioloom"\)\s+1280x800\+/m.exec(tree);
  if (!found) throw new Error(`no 1280 × 800 folioloom window on the display:\n${tree}`);
  return found[1]!;
}

async function shoot(session: Session, name: string): Promise<void> {
  // the screen settles (fonts, the paper's motion) and the "Saved" note fades before it is taken
  await waitFor(session, "return document.querySelector('.status-strip')?.hidden !== false", undefined, 20_000);
  await sleep(1200);
  const file = path.join(out, `${name}.png`);
  const taken = spawnSync('import', ['-window', programWindow(), '-strip', '-define', 'png:exclude-chunk=date,time', `png24:${file}`], { encoding: 'utf8' });
  if (taken.status !== 0) throw new Error(`import could not take ${name}: ${taken.stderr}`);
  step(`${name}.png`);
}

async function main(): Promise<void> {
  mkdirSync(out, { recursive: true });
  const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-screenshots-'));
  let app: HostApp | null = null;
  try {
    step('starting the window');
    app = await startApp({ dataHome: path.join(temp, 'data'), workspace: path.join(temp, 'Novels') });
    const { session } = app;
    step('the window is open');
    for (const title of ['Salt and Iron', 'Winter Orchard']) {
      await createBook(session, title);
      await backToLibrary(session);
    }
    await createBook(session, 'The Lighthouse Keeper');
    await toTypewriter(session);
    for (const [index, line] of OPENING.entries()) {
      await session.typeText(line, 5);
      if (index < OPENING.length - 1) await session.pressKeys([{ type: 'keyDown', value: Keys.Enter }, { type: 'keyUp', value: Keys.Enter }]);
    }
    const letters = OPENING.join('').replace(/ /g, '').length;
    await waitFor(session, `return document.querySelectorAll('.paper-glyphs .glyph').length === ${letters}`);
    await shoot(session, 'typewriter');

    await session.executeSync("[...document.querySelectorAll('button')].find((b) => b.textContent.includes('Set manuscript aside'))?.click()");
    await waitFor(session, "return !!document.querySelector('.book-top__title') && !document.body.classList.contains('typewriter-screen')");
    await shoot(session, 'book');

    await backToLibrary(session);
    await waitFor(session, "return document.querySelectorAll('.lib-heading').length > 0");
    await shoot(session, 'library');
  } finally {
    await app?.stop();
    removeTempFolder(temp);
  }
}

main().catch((error: unknown) => {
  process.stderr.write(`[screenshots] failed: ${error instanceof Error ? error.message : String(error)}\n`);
  process.exit(1);
});
