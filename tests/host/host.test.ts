// The real folioloom window under Xvfb, driven through WebKitWebDriver: window
// settings, the page bridge with its workspace commands and grants, the page
// scripts, and start-up behaviour of the executable itself.
import { spawn } from 'node:child_process';
import { hostname } from 'node:os';
import { existsSync, lstatSync, mkdtempSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { hostBinary, newSession, repoRoot, startDriver, type Driver, type Session, removeTempFolder } from './webdriver';

// The one version number: the host is built with it from package.json.
const packageVersion = (JSON.parse(readFileSync(path.join(repoRoot, 'package.json'), 'utf8')) as { version: string }).version;

function requireDisplay(): void {
  if (!process.env.DISPLAY) {
    throw new Error('DISPLAY is not set: the host suite opens a real window; run it under `xvfb-run -a` (scripts/test.sh does)');
  }
  if (!existsSync(hostBinary)) {
    throw new Error(`${hostBinary} is missing: build the host first (scripts/setup.sh, or cmake -S host -B build/host && cmake --build build/host)`);
  }
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

describe('the host window', () => {
  const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-host-'));
  const dataHome = path.join(temp, 'data');
  const workspace = path.join(temp, 'workspace');
  const dataDir = path.join(dataHome, 'app.folioloom.desktop');
  let driver: Driver | undefined;
  let session: Session;

  beforeAll(async () => {
    requireDisplay();
    driver = await startDriver({
      env: { FOLIOLOOM_CI: '1', FOLIOLOOM_CI_WORKSPACE: workspace, XDG_DATA_HOME: dataHome },
    });
    session = await newSession(driver);
    await session.waitForDocument();
  });

  afterAll(async () => {
    await session?.delete().catch(() => {});
    await driver?.stop();
    await removeTempFolder(temp);
  });

  it('opens "folioloom" at 1280 × 800 on the embedded document', async () => {
    expect(await session.title()).toBe('folioloom');
    expect(await session.url()).toBe('folioloom://app/index.html');
    expect(await session.executeSync('return [window.innerWidth, window.innerHeight]')).toEqual([1280, 800]);
    expect(await session.invoke('app_info')).toEqual({
      ok: true,
      value: { name: 'folioloom', version: packageVersion, identifier: 'app.folioloom.desktop', computer: hostname() },
    });
    expect(await session.invoke('app_data_dir')).toEqual({ ok: true, value: dataDir });
    expect(existsSync(dataDir)).toBe(true);
  });

  it('serves embedded assets by path and falls back to the document', async () => {
    const answers = await session.executeAsync<Array<[number, string | null, number]>>(
      `const done = arguments[0];
       Promise.all(['/assets/fonts/PTMono-Regular.ttf', '/no/such/page'].map(async (p) => {
         const response = await fetch(p);
         const body = await response.arrayBuffer();
         return [response.status, response.headers.get('content-type'), body.byteLength];
       })).then(done, (e) => done(String(e)));`,
    );
    const fontBytes = readFileSync(path.join(path.dirname(hostBinary), 'web', 'assets', 'fonts', 'PTMono-Regular.ttf'));
    const indexBytes = readFileSync(path.join(path.dirname(hostBinary), 'web', 'index.html'));
    expect(answers).toEqual([
      [200, 'font/ttf', fontBytes.length],
      [200, 'text/html; charset=utf-8', indexBytes.length],
    ]);
  });

  it('round-trips workspace files through the bridge', async () => {
    const text = 'Первая строка\nsecond line «quoted»';
    expect(await session.invoke('ci_workspace_root')).toEqual({ ok: true, value: workspace });
    expect(await session.invoke('ws_write', { root: workspace, rel: 'Книга/Рукопись/Глава.md', contents: text })).toEqual({
      ok: true,
      value: null,
    });
    expect(readFileSync(path.join(workspace, 'Книга', 'Рукопись', 'Глава.md'), 'utf8')).toBe(text);
    expect(await session.invoke('ws_read', { root: workspace, rel: 'Книга/Рукопись/Глава.md' })).toEqual({ ok: true, value: text });
    await session.invoke('ws_write', { root: workspace, rel: 'Книга/alpha.json', contents: '{}' });
    await session.invoke('ws_mkdir', { root: workspace, rel: 'Книга/Zeta' });
    expect(await session.invoke('ws_list', { root: workspace, rel: 'Книга' })).toEqual({
      ok: true,
      value: [
        { name: 'Zeta', is_dir: true },
        { name: 'alpha.json', is_dir: false },
        { name: 'Рукопись', is_dir: true },
      ],
    });
    expect(await session.invoke('ws_exists', { root: workspace, rel: 'Книга/alpha.json.tmp' })).toEqual({ ok: true, value: false });
  });

  it('writes the settings file inside the application data directory', async () => {
    const settings = path.join(dataDir, 'workspace.json');
    expect(await session.invoke('fs_write_text', { path: settings, contents: '{"rootPath":"/w"}' })).toEqual({ ok: true, value: null });
    expect(await session.invoke('fs_exists', { path: settings })).toEqual({ ok: true, value: true });
    expect(await session.invoke('fs_read_text', { path: settings })).toEqual({ ok: true, value: '{"rootPath":"/w"}' });
  });

  it('never writes through a link that lies outside the data directory', async () => {
    const settings = path.join(dataDir, 'workspace.json');
    const outsideLink = path.join(temp, 'settings-link.json');
    writeFileSync(settings, '{"rootPath":"/w"}');
    symlinkSync(settings, outsideLink);
    expect(await session.invoke('fs_write_text', { path: outsideLink, contents: '{}' })).toEqual({
      ok: false,
      error: `command \`fs_write_text\` is not allowed for path ${outsideLink}`,
    });
    expect(lstatSync(outsideLink).isSymbolicLink()).toBe(true);
    expect(readFileSync(settings, 'utf8')).toBe('{"rootPath":"/w"}');
  });

  it('keeps pages of other origins away from the bridge', async () => {
    const probe = (rel: string) =>
      `<script>window.webkit.messageHandlers.folioloomHost.postMessage(JSON.stringify({ command: 'ws_write', args: { root: ${JSON.stringify(workspace)}, rel: '${rel}', contents: 'x' } }))</script>`;
    await session.executeSync(
      `const [source] = arguments;
       const frame = document.createElement('iframe');
       frame.id = 'foreign-frame';
       frame.src = 'data:text/html,' + encodeURIComponent(source);
       document.body.append(frame);`,
      probe('from-data-frame.txt'),
    );
    await session.executeSync(`location.href = arguments[0];`, 'data:text/html,' + encodeURIComponent(probe('from-data-page.txt')));
    await sleep(1500);
    expect(await session.url()).toBe('folioloom://app/index.html');
    expect(existsSync(path.join(workspace, 'from-data-frame.txt'))).toBe(false);
    expect(existsSync(path.join(workspace, 'from-data-page.txt'))).toBe(false);
    await session.executeSync(`document.getElementById('foreign-frame')?.remove()`);
  });

  it.each([
    ['open_url', { url: 'https://evil.com\\@folioloom.app/' }, 'command `open_url` is not allowed for https://evil.com\\@folioloom.app/'],
    ['open_url', { url: 'https://folioloom.app.evil.com/' }, 'command `open_url` is not allowed for https://folioloom.app.evil.com/'],
    ['open_url', { url: 'http://folioloom.app/' }, 'command `open_url` is not allowed for http://folioloom.app/'],
    ['fs_read_text', { path: '/etc/hostname' }, 'command `fs_read_text` is not allowed for path /etc/hostname'],
    ['fs_write_text', { path: '/tmp/../etc/x', contents: '' }, 'command `fs_write_text` is not allowed for path /tmp/../etc/x'],
    ['dialog_confirm', { message: 'Sure?' }, 'command `dialog_confirm` is not allowed'],
    ['dialog_ask', { message: 'Sure?' }, 'command `dialog_ask` is not allowed'],
    ['shell_execute', {}, 'command `shell_execute` is not allowed'],
    ['ws_write', { root: workspace, rel: 'a.md' }, 'invalid args `contents` for command `ws_write`: missing or not a string'],
    ['ws_read', { root: workspace, rel: '../etc/passwd' }, 'path escapes workspace'],
  ])('refuses %s %j', async (command, args, error) => {
    expect(await session.invoke(command, args)).toEqual({ ok: false, error });
  });

  it('replaces alert with a message box that does not block the page', async () => {
    const outcome = await session.executeSync<{ returned: unknown; afterwards: string }>(
      `const returned = window.alert('The carriage is jammed');
       return { returned: returned === undefined ? 'undefined' : returned, afterwards: 'ran on' };`,
    );
    expect(outcome).toEqual({ returned: 'undefined', afterwards: 'ran on' });
    const confirmed = await session.executeAsync<string>(
      `const done = arguments[0];
       const answer = window.confirm('Really?');
       if (!(answer instanceof Promise)) return done('not a promise');
       answer.then(() => done('resolved'), (e) => done(e.message));`,
    );
    expect(confirmed).toBe('command `dialog_confirm` is not allowed');
  });

  it.each([
    { case: 'target _blank', target: '_blank', href: 'https://elsewhere.example/', init: {}, handled: true },
    { case: 'ctrl-click', target: null, href: 'https://elsewhere.example/', init: { ctrlKey: true }, handled: true },
    { case: 'shift-click mailto', target: null, href: 'mailto:writer@elsewhere.example', init: { shiftKey: true }, handled: true },
    { case: 'plain click', target: null, href: '#chapter-2', init: {}, handled: false },
    { case: 'alt held', target: '_blank', href: 'https://elsewhere.example/', init: { altKey: true }, handled: false },
    { case: 'middle button', target: '_blank', href: 'https://elsewhere.example/', init: { button: 1 }, handled: false },
    { case: 'javascript scheme', target: '_blank', href: 'javascript:void 0', init: {}, handled: false },
    { case: 'no address', target: '_blank', href: null, init: {}, handled: false },
  ])('hands link clicks to the URL opener only when they leave the page: $case', async ({ target, href, init, handled }) => {
    const prevented = await session.executeSync<boolean>(
      `const [target, href, init] = arguments;
       const link = document.createElement('a');
       if (target) link.setAttribute('target', target);
       if (href !== null) link.setAttribute('href', href);
       const inner = document.createElement('span');
       inner.textContent = 'link';
       link.append(inner);
       document.body.append(link);
       let prevented = null;
       const record = (event) => { prevented = event.defaultPrevented; event.preventDefault(); };
       window.addEventListener('click', record);
       inner.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, ...init }));
       window.removeEventListener('click', record);
       link.remove();
       return prevented;`,
      target,
      href,
      init,
    );
    expect(prevented).toBe(handled);
  });

  it('keeps the window on its own document when a page link points elsewhere', async () => {
    await session.executeSync(
      `const link = document.createElement('a');
       link.href = 'https://elsewhere.example/';
       link.id = 'away';
       document.body.append(link);
       link.click();`,
    );
    await sleep(500);
    expect(await session.url()).toBe('folioloom://app/index.html');
    expect(await session.executeSync('return typeof window.folioloomHost')).toBe('object');
  });
});

describe('the host executable', () => {
  const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-start-'));

  afterAll(() => removeTempFolder(temp));

  function startHost(env: Record<string, string>) {
    const child = spawn(hostBinary, [], { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr?.on('data', (chunk: Buffer) => (stderr += chunk.toString()));
    return {
      child,
      stderr: () => stderr,
      running: () => child.exitCode === null && child.signalCode === null,
      stop: async () => {
        if (child.exitCode !== null || child.signalCode !== null) return;
        const exited = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await exited;
      },
    };
  }

  it('warns once and still opens when the data directory cannot be created', async () => {
    requireDisplay();
    const blocker = path.join(temp, 'a-file');
    writeFileSync(blocker, 'not a folder');
    const host = startHost({ XDG_DATA_HOME: path.join(blocker, 'below') });
    try {
      await sleep(4000);
      expect(host.running()).toBe(true);
      const warning = `warning: could not create application data directory ${path.join(blocker, 'below', 'app.folioloom.desktop')}: Not a directory (os error 20)\n`;
      expect(host.stderr().split(warning).length - 1).toBe(1);
      expect(host.stderr()).not.toMatch(/^warning:(?![^\n]*application data directory)/m);
    } finally {
      await host.stop();
    }
  });

  it('opens a window of its own on a second start', async () => {
    requireDisplay();
    const env = { XDG_DATA_HOME: path.join(temp, 'data') };
    const first = startHost(env);
    const second = startHost(env);
    try {
      await sleep(4000);
      expect([first.running(), second.running()]).toEqual([true, true]);
    } finally {
      await Promise.all([first.stop(), second.stop()]);
    }
  });
});
