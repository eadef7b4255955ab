// The Debian package as a writer's machine gets it: built from this build tree by
// scripts/package.sh, judged by Debian's and the desktops' own checkers, installed into a
// throwaway root and started from its menu entry's Exec line on a display of its own.
// The window shows its title and the packaged icon, a second start brings it forward
// instead of opening another, and removing the package leaves the writer's folders as
// they were.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { createHash } from 'node:crypto';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { inflateSync } from 'node:zlib';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { removeTempFolder, repoRoot } from './webdriver';

const version = (JSON.parse(readFileSync(path.join(repoRoot, 'package.json'), 'utf8')) as { version: string }).version;
const arch = spawnSync('dpkg', ['--print-architecture'], { encoding: 'utf8' }).stdout.trim();
const deb = path.join(repoRoot, 'build', `folioloom_${version}_${arch}.deb`);
const ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512];
const SCREENSHOTS = ['library', 'book', 'typewriter'];

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

type RunOptions = { env?: NodeJS.ProcessEnv; cwd?: string };

/** For the quick reads of the display; everything that takes long goes through `runLong`. */
function run(command: string, args: string[], options: RunOptions = {}) {
  const result = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024, ...options });
  return { code: result.status, out: `${result.stdout ?? ''}${result.stderr ?? ''}` };
}

function ok(command: string, args: string[], options: RunOptions = {}): string {
  const result = run(command, args, options);
  if (result.code !== 0) throw new Error(`${command} ${args.join(' ')} failed (${result.code}):\n${result.out}`);
  return result.out;
}

// What runs long, so that a suite that gives up (a hook's time-out) ends it with everything it started.
const running = new Set<ChildProcess>();

/** Without blocking the test worker, whose runner wants an answer now and then. */
function runLong(command: string, args: string[], options: RunOptions = {}): Promise<{ code: number | null; out: string }> {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { ...options, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
    running.add(child);
    child.on('exit', () => running.delete(child));
    let out = '';
    child.stdout.on('data', (chunk: Buffer) => (out += chunk.toString()));
    child.stderr.on('data', (chunk: Buffer) => (out += chunk.toString()));
    child.on('error', reject);
    child.on('close', (code) => resolve({ code, out }));
  });
}

async function okLong(command: string, args: string[], options: RunOptions = {}): Promise<string> {
  const result = await runLong(command, args, options);
  if (result.code !== 0) throw new Error(`${command} ${args.join(' ')} failed (${result.code}):\n${result.out}`);
  return result.out;
}

/** Width, height and RGBA bytes of an 8-bit RGBA, non-interlaced PNG (what rsvg-convert writes). */
function pngPixels(bytes: Buffer): { width: number; height: number; rgba: Buffer } {
  const width = bytes.readUInt32BE(16);
  const height = bytes.readUInt32BE(20);
  if (bytes[24] !== 8 || bytes[25] !== 6 || bytes[28] !== 0) throw new Error('not an 8-bit RGBA PNG without interlace');
  const chunks: Buffer[] = [];
  for (let at = 8; at < bytes.length; ) {
    const length = bytes.readUInt32BE(at);
    if (bytes.toString('ascii', at + 4, at + 8) === 'IDAT') chunks.push(bytes.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(chunks));
  const stride = width * 4;
  const rgba = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)]!;
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x]!;
      const left = x >= 4 ? rgba[y * stride + x - 4]! : 0;
      const up = y > 0 ? rgba[(y - 1) * stride + x]! : 0;
      const upLeft = x >= 4 && y > 0 ? rgba[(y - 1) * stride + x - 4]! : 0;
      const paeth = () => {
        const p = left + up - upLeft;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        return a <= b && a <= c ? left : b <= c ? up : upLeft;
      };
      const predicted = [0, left, up, (left + up) >> 1, paeth()][filter]!;
      rgba[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  return { width, height, rgba };
}

/** The images of a window's _NET_WM_ICON: width, height and ARGB pixels each. */
function windowIcons(display: string, window: string): { width: number; height: number; argb: number[] }[] {
  const text = ok('xprop', ['-display', display, '-id', window, '-notype', '-f', '_NET_WM_ICON', '32c', '=$0+\\n', '_NET_WM_ICON']);
  const numbers = text.slice(text.indexOf('=') + 1).split(',').map((part) => Number(part.trim()));
  const icons = [];
  for (let at = 0; at + 2 <= numbers.length && numbers[at]! > 0; ) {
    const [width, height] = [numbers[at]!, numbers[at + 1]!];
    icons.push({ width, height, argb: numbers.slice(at + 2, at + 2 + width * height) });
    at += 2 + width * height;
  }
  return icons;
}

/** The display's top-level windows, the top of the stack first (as xwininfo lists them): id, title and class. */
function topLevels(display: string): { id: string; title: string; instance: string; viewable: boolean }[] {
  const tree = ok('xwininfo', ['-display', display, '-root', '-children']);
  return [...tree.matchAll(/^\s+(0x[0-9a-f]+) "([^"]*)": \("([^"]*)" "[^"]*"\)/gm)].map((match) => ({
    id: match[1]!,
    title: match[2]!,
    instance: match[3]!,
    viewable: /Map State: IsViewable/.test(run('xwininfo', ['-display', display, '-id', match[1]!]).out),
  }));
}

/** A virtual display of the test's own, so that no other suite's window is stacked among ours. */
async function startDisplay(): Promise<{ display: string; server: ChildProcess }> {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await new Promise<string>((resolve, reject) => {
    let text = '';
    server.stdio[3]!.on('data', (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes('\n')) resolve(text.trim());
    });
    server.on('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it named its display`)));
  });
  return { display: `:${number}`, server };
}

async function waitUntil<T>(what: string, probe: () => T | undefined | false, timeoutMs = 30_000): Promise<T> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(200);
  }
}

function exitOf(child: ChildProcess, timeoutMs: number): Promise<number | null> {
  if (child.exitCode !== null) return Promise.resolve(child.exitCode);
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`pid ${child.pid} still runs after ${timeoutMs} ms`)), timeoutMs);
    child.once('exit', (code) => {
      clearTimeout(timer);
      resolve(code);
    });
  });
}

/** Every file under a folder with its digest: what "untouched" is checked against. */
function snapshot(folder: string): Record<string, string> {
  const files: Record<string, string> = {};
  const walk = (dir: string) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else files[path.relative(folder, full)] = entry.isFile() ? createHash('sha256').update(readFileSync(full)).digest('hex') : 'other';
    }
  };
  walk(folder);
  return files;
}

describe('the Debian package', () => {
  const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-package-'));
  const unpacked = path.join(temp, 'unpacked');
  const root = path.join(temp, 'root');
  const admin = path.join(root, 'var', 'lib', 'dpkg');
  const home = path.join(root, 'home', 'writer');
  const workspace = path.join(home, 'Novels');
  const dataDir = path.join(home, '.local', 'share', 'app.folioloom.desktop');
  const runtimeDir = path.join(root, 'run', 'user', 'writer');
  const dpkgInRoot = (...args: string[]) => okLong('dpkg', ['--force-not-root', `--instdir=${root}`, `--admindir=${admin}`, ...args]);
  const desktopEntry = () => readFileSync(path.join(root, 'usr/share/applications/app.folioloom.desktop'), 'utf8');
  const entryKey = (key: string) => new RegExp(`^${key}=(.*)$`, 'm').exec(desktopEntry())?.[1];

  beforeAll(async () => {
    const started = Date.now();
    await okLong('bash', [path.join(repoRoot, 'scripts', 'package.sh'), '--no-build'], { cwd: repoRoot });
    await okLong('dpkg-deb', ['-x', deb, unpacked]);
    // A dpkg database of its own: the package is installed into the throwaway root and
    // removed from it again, and the machine's own packages are never touched.
    mkdirSync(path.join(admin, 'info'), { recursive: true });
    mkdirSync(path.join(admin, 'updates'), { recursive: true });
    writeFileSync(path.join(admin, 'status'), '');
    await dpkgInRoot('--force-depends', '--install', deb);
    process.stdout.write(`[package] built, unpacked and installed in ${Math.round((Date.now() - started) / 1000)} s\n`);
  }, 600_000);

  afterAll(() => {
    for (const child of running) {
      try {
        if (child.pid) process.kill(-child.pid, 'SIGKILL');
      } catch {
        // already gone
      }
    }
    removeTempFolder(temp);
  });

  it('passes lintian, desktop-file-validate and appstreamcli validate --pedantic', async () => {
    const lintian = await runLong('lintian', ['--fail-on', 'error,warning', '--display-level', '>=warning', deb]);
    expect(lintian.out.split('\n').filter((line) => /^[EW]: /.test(line))).toEqual([]);
    expect(lintian.code).toBe(0);

    const entry = path.join(unpacked, 'usr/share/applications/app.folioloom.desktop');
    expect(await runLong('desktop-file-validate', [entry])).toEqual({ code: 0, out: '' });
    const metainfo = path.join(unpacked, 'usr/share/metainfo/app.folioloom.metainfo.xml');
    // --no-net: the checker would fetch the screenshots' web addresses, and CI has no network
    for (const args of [['validate', metainfo], ['validate-tree', unpacked]]) {
      const result = await runLong('appstreamcli', [...args, '--pedantic', '--no-net']);
      expect(result.out).not.toMatch(/^[EWIP]: /m);
      expect(result.code).toBe(0);
    }
  });

  it('installs the program, its menu entry, icons, metadata and screenshots under /usr, with dependencies from the program', () => {
    const fields = ok('dpkg-deb', ['--field', deb, 'Package', 'Version', 'Architecture', 'Depends']);
    expect(fields).toContain('Package: folioloom');
    expect(fields).toContain(`Version: ${version}`);
    expect(fields).toMatch(/^Depends: .*libwebkit2gtk-4\.1-0 \(>= [^)]+\)/m);
    expect(fields).toMatch(/^Depends: .*libgtk-3-0 \(>= [^)]+\)/m);

    const files = ok('dpkg-deb', ['--contents', deb])
      .split('\n')
      .filter(Boolean)
      .map((line) => line.slice(line.indexOf('./') + 1).replace(/ -> .*$/, ''));
    expect(files.filter((file) => file !== '/' && !file.startsWith('/usr/'))).toEqual([]);
    expect(files.filter((file) => file.startsWith('/usr/local'))).toEqual([]);
    const wanted = [
      '/usr/bin/folioloom',
      '/usr/share/applications/app.folioloom.desktop',
      '/usr/share/metainfo/app.folioloom.metainfo.xml',
      '/usr/share/icons/hicolor/scalable/apps/app.folioloom.svg',
      '/usr/share/man/man1/folioloom.1.gz',
      '/usr/share/doc/folioloom/copyright',
      '/usr/share/doc/folioloom/changelog.gz',
      ...ICON_SIZES.map((size) => `/usr/share/icons/hicolor/${size}x${size}/apps/app.folioloom.png`),
      ...SCREENSHOTS.map((name) => `/usr/share/folioloom/screenshots/${name}.png`),
    ];
    expect(wanted.filter((file) => !files.includes(file))).toEqual([]);

    for (const size of ICON_SIZES) {
      const icon = pngPixels(readFileSync(path.join(unpacked, `usr/share/icons/hicolor/${size}x${size}/apps/app.folioloom.png`)));
      expect([icon.width, icon.height]).toEqual([size, size]);
    }
    // the screenshots are the window's inner size, and each shows a different screen
    const shots = SCREENSHOTS.map((name) => readFileSync(path.join(unpacked, `usr/share/folioloom/screenshots/${name}.png`)));
    for (const shot of shots) expect([shot.readUInt32BE(16), shot.readUInt32BE(20)]).toEqual([1280, 800]);
    expect(new Set(shots.map((shot) => createHash('sha256').update(shot).digest('hex'))).size).toBe(3);

    const metainfo = readFileSync(path.join(unpacked, 'usr/share/metainfo/app.folioloom.metainfo.xml'), 'utf8');
    expect(metainfo).toMatch(new RegExp(`<release version="${version.replace(/\./g, '\\.')}" date="\\d{4}-\\d{2}-\\d{2}"/>`));
    expect([...metainfo.matchAll(/screenshots\/(\w+)\.png</g)].map((m) => m[1])).toEqual(SCREENSHOTS);
    expect(metainfo).toContain('<launchable type="desktop-id">app.folioloom.desktop</launchable>');
  });

  it('starts from the menu entry with its title and icon, and a second start brings the window forward', async () => {
    mkdirSync(workspace, { recursive: true });
    mkdirSync(dataDir, { recursive: true });
    mkdirSync(runtimeDir, { recursive: true });
    chmodSync(runtimeDir, 0o700);
    // the folder chosen on an earlier day: the window opens its library at once
    writeFileSync(path.join(dataDir, 'workspace.json'), JSON.stringify({ rootPath: workspace }));

    const { display, server } = await startDisplay();
    const env: NodeJS.ProcessEnv = {
      HOME: home,
      DISPLAY: display,
      PATH: `${path.join(root, 'usr/bin')}:/usr/bin:/bin`,
      XDG_DATA_DIRS: `${path.join(root, 'usr/share')}:/usr/share`,
      XDG_RUNTIME_DIR: runtimeDir,
      LANG: 'C.UTF-8',
    };
    const exec = (entryKey('Exec') ?? '').split(' ');
    const started: ChildProcess[] = [];
    const start = () => {
      const child = spawn(exec[0]!, exec.slice(1), { env, stdio: 'ignore' });
      started.push(child);
      return child;
    };
    try {
      expect(exec).toEqual(['folioloom']);
      const first = start();
      const main = await waitUntil('the window', () => topLevels(display).find((w) => w.title === 'folioloom' && w.viewable));
      expect(main.instance).toBe(entryKey('StartupWMClass'));
      expect(ok('xprop', ['-display', display, '-id', main.id, '_NET_WM_PID'])).toContain(`= ${first.pid}`);

      // the icon on the window is the packaged icon theme's, in every size up to 256
      const icons = windowIcons(display, main.id);
      expect(icons.map((icon) => icon.width)).toEqual([16, 22, 24, 32, 48, 64, 128, 256]);
      for (const icon of icons.filter((i) => i.width === 48 || i.width === 16)) {
        const png = pngPixels(readFileSync(path.join(root, `usr/share/icons/hicolor/${icon.width}x${icon.width}/apps/${entryKey('Icon')}.png`)));
        const argb = Array.from({ length: icon.width * icon.height }, (_, i) => {
          const [r, g, b, a] = png.rgba.subarray(i * 4, i * 4 + 4);
          return ((a! << 24) | (r! << 16) | (g! << 8) | b!) >>> 0;
        });
        expect(icon.argb).toEqual(argb);
      }

      // the window holds the workspace (its lock is taken) once its library shows
      await waitUntil('the window to hold the workspace', () => existsSync(path.join(workspace, '.folioloom-lock.json')) && existsSync(path.join(runtimeDir, 'folioloom')) && readdirSync(path.join(runtimeDir, 'folioloom')).some((name) => name.endsWith('.sock')), 60_000);

      // another program's window over it, as on a busy desktop
      const cover = spawn('xmessage', ['-display', display, '-geometry', '1500x900+0+0', 'another program'], { stdio: 'ignore' });
      started.push(cover);
      const stackOf = () => topLevels(display).filter((w) => w.viewable && (w.title === 'folioloom' || w.instance === 'xmessage'));
      await waitUntil('the other window on top', () => stackOf()[0]?.instance === 'xmessage');

      const second = start();
      expect(await exitOf(second, 20_000)).toBe(0);
      await waitUntil('the window brought forward', () => stackOf()[0]?.id === main.id, 10_000);
      expect(topLevels(display).filter((w) => w.title === 'folioloom' && w.viewable).map((w) => w.id)).toEqual([main.id]);
      expect(first.exitCode).toBeNull();

      first.kill('SIGTERM');
      expect(await exitOf(first, 15_000)).toBe(0);
    } finally {
      for (const child of started) if (child.exitCode === null) child.kill('SIGKILL');
      server.kill();
    }
  });

  it('removes cleanly, leaving the writer\'s workspace and data folder untouched', async () => {
    expect(existsSync(path.join(workspace, 'library.json'))).toBe(true);
    expect(existsSync(path.join(dataDir, 'workspace.json'))).toBe(true);
    const before = snapshot(home);
    await dpkgInRoot('--purge', 'folioloom');
    expect(snapshot(home)).toEqual(before);
    const left = ['usr/bin/folioloom', 'usr/share/applications/app.folioloom.desktop', 'usr/share/metainfo/app.folioloom.metainfo.xml', 'usr/share/icons/hicolor/48x48/apps/app.folioloom.png', 'usr/share/folioloom']
      .filter((file) => existsSync(path.join(root, file)));
    expect(left).toEqual([]);
    expect(statSync(workspace).isDirectory()).toBe(true);
  });
});
