// A small W3C WebDriver client over fetch, for driving the real folioloom window
// through WebKitGTK's driver (/usr/bin/WebKitWebDriver). The driver starts our
// executable itself and talks to it over WebKit's automation protocol; the
// window it gets is an ordinary host window with the page bridge.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = process.env.FOLIOLOOM_REPO ?? path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const hostBinary = path.join(repoRoot, 'build', 'folioloom');

/** A host suite's first check: a display to open the window on, and a built window. */
export function requireHostWindow(): void {
  if (!process.env.DISPLAY) throw new Error('DISPLAY is not set: run the host suite under `xvfb-run -a`');
  if (!existsSync(hostBinary)) throw new Error(`${hostBinary} is missing: build the host first`);
}
export const driverBinary = process.env.WEBKIT_WEBDRIVER_PATH ?? '/usr/bin/WebKitWebDriver';

// The key codes WebDriver uses for special keys in "key" actions and element typing.
export const Keys = {
  Backspace: '\uE003',
  Tab: '\uE004',
  Enter: '\uE007',
  Shift: '\uE008',
  Control: '\uE009',
  Alt: '\uE00A',
  Escape: '\uE00C',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
  Delete: '\uE017',
  Meta: '\uE03D',
} as const;

export interface Driver {
  readonly baseUrl: string;
  readonly process: ChildProcess;
  // The last few kilobytes the driver and the window it started wrote to stderr.
  log(): string;
  stop(): Promise<void>;
}

export interface WindowRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export type KeyAction = { type: 'keyDown' | 'keyUp'; value: string } | { type: 'pause'; duration: number };

// The outcome of window.folioloomHost.invoke as the page saw it.
export type InvokeOutcome<T = unknown> = { ok: true; value: T } | { ok: false; error: string };

export interface Session {
  readonly id: string;
  executeSync<T = unknown>(script: string, ...args: unknown[]): Promise<T>;
  // The script gets a callback as its last argument and reports through it.
  executeAsync<T = unknown>(script: string, ...args: unknown[]): Promise<T>;
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<InvokeOutcome<T>>;
  waitForDocument(timeoutMs?: number): Promise<void>;
  title(): Promise<string>;
  url(): Promise<string>;
  windowRect(): Promise<WindowRect>;
  setWindowRect(rect: Partial<WindowRect>): Promise<WindowRect>;
  findElement(css: string): Promise<string>;
  click(elementId: string): Promise<void>;
  sendKeys(elementId: string, text: string): Promise<void>;
  // Key presses sent to whatever has focus, with real key-down and key-up events.
  pressKeys(actions: KeyAction[]): Promise<void>;
  typeText(text: string, delayMs?: number): Promise<void>;
  screenshot(): Promise<Buffer>;
  delete(): Promise<void>;
}

export interface DriverOptions {
  // Added to this process's environment; the driver passes it on to the host.
  env?: Record<string, string>;
}

export interface SessionOptions {
  binary?: string;
  args?: string[];
}

// "no such element: ...", "javascript error: ...": the driver's error code first.
function webDriverError(code: string, message: string): Error {
  const error = new Error(`${code}: ${message}`);
  error.name = 'WebDriverError';
  return error;
}

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

async function request<T>(baseUrl: string, method: 'GET' | 'POST' | 'DELETE', route: string, body?: unknown): Promise<T> {
  const response = await fetch(baseUrl + route, {
    method,
    headers: body === undefined ? undefined : { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let payload: { value?: unknown };
  try {
    payload = JSON.parse(text) as { value?: unknown };
  } catch {
    throw webDriverError('invalid response', `${method} ${route} answered ${response.status}: ${text.slice(0, 200)}`);
  }
  if (!response.ok) {
    const value = payload.value as { error?: string; message?: string } | undefined;
    throw webDriverError(value?.error ?? String(response.status), value?.message ?? text.slice(0, 200));
  }
  return payload.value as T;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Runs `script` in the page every 100 ms until its result is accepted; fails with the last result after the timeout. */
export async function waitFor<T>(
  session: Session,
  script: string,
  accept: (value: T) => boolean = (value) => Boolean(value),
  timeoutMs = 15_000,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let last: T | undefined;
  while (Date.now() < deadline) {
    last = await session.executeSync<T>(script).catch(() => undefined as T);
    if (last !== undefined && accept(last)) return last;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${script}: last ${JSON.stringify(last)}`);
}

export async function startDriver(options: DriverOptions = {}): Promise<Driver> {
  if (!existsSync(driverBinary)) {
    throw new Error(`${driverBinary} is missing: install the Debian package webkit2gtk-driver`);
  }
  const port = await freePort();
  const child = spawn(driverBinary, [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...process.env, ...options.env },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr?.on('data', (chunk: Buffer) => {
    stderr = (stderr + chunk.toString()).slice(-4000);
  });
  const baseUrl = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 10_000;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited (${child.exitCode}): ${stderr}`);
    try {
      await request(baseUrl, 'GET', '/status');
      break;
    } catch (error) {
      if (Date.now() > deadline) {
        child.kill('SIGKILL');
        throw new Error(`WebKitWebDriver did not answer on ${baseUrl}: ${String(error)} ${stderr}`);
      }
      await sleep(100);
    }
  }
  return {
    baseUrl,
    process: child,
    log: () => stderr,
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
      child.kill('SIGTERM');
      await Promise.race([exited, sleep(3000).then(() => child.kill('SIGKILL'))]);
    },
  };
}

export async function newSession(driver: Driver, options: SessionOptions = {}): Promise<Session> {
  const created = await request<{ sessionId: string }>(driver.baseUrl, 'POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': { binary: options.binary ?? hostBinary, args: options.args ?? [] },
        // a script a suite waits on (a book filed and exported in the window) is bounded by the
        // suite's own timeout, not by the driver's 30 s, which a loaded machine can outlast
        timeouts: { script: 120_000 },
      },
    },
  });
  const id = created.sessionId;
  // "unknown error" with no message is all the driver says when the web process is gone or
  // the page was replaced under a script: what the window wrote to stderr tells which
  const call = <T>(method: 'GET' | 'POST' | 'DELETE', route: string, body?: unknown) =>
    request<T>(driver.baseUrl, method, `/session/${id}${route}`, body).catch((error: Error) => {
      if (error.name === 'WebDriverError' && error.message.startsWith('unknown error')) error.message += `\n(driver and window stderr:)\n${driver.log()}`;
      throw error;
    });
  const elementId = (found: Record<string, string>) => Object.values(found)[0];

  const session: Session = {
    id,
    executeSync: <T>(script: string, ...args: unknown[]) => call<T>('POST', '/execute/sync', { script, args }),
    executeAsync: <T>(script: string, ...args: unknown[]) => call<T>('POST', '/execute/async', { script, args }),
    invoke: <T>(command: string, args?: Record<string, unknown>) =>
      session.executeAsync<InvokeOutcome<T>>(
        `const [command, args, done] = arguments;
         window.folioloomHost.invoke(command, args === null ? undefined : args).then(
           (value) => done({ ok: true, value }),
           (error) => done({ ok: false, error: error instanceof Error ? error.message : 'not an Error: ' + String(error) }));`,
        command,
        args ?? null,
      ),
    async waitForDocument(timeoutMs = 15_000) {
      const deadline = Date.now() + timeoutMs;
      while (Date.now() < deadline) {
        const ready = await session
          .executeSync<boolean>("return document.readyState === 'complete' && typeof window.folioloomHost === 'object'")
          .catch(() => false);
        if (ready) return;
        await sleep(100);
      }
      throw new Error('the host document did not finish loading');
    },
    title: () => call<string>('GET', '/title'),
    url: () => call<string>('GET', '/url'),
    windowRect: () => call<WindowRect>('GET', '/window/rect'),
    setWindowRect: (rect) => call<WindowRect>('POST', '/window/rect', rect),
    findElement: async (css) =>
      elementId(await call<Record<string, string>>('POST', '/element', { using: 'css selector', value: css })),
    click: async (element) => {
      await call('POST', `/element/${element}/click`, {});
    },
    sendKeys: async (element, text) => {
      await call('POST', `/element/${element}/value`, { text });
    },
    pressKeys: async (actions) => {
      await call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
      await call('DELETE', '/actions');
    },
    typeText: async (text, delayMs = 0) => {
      const actions: KeyAction[] = [];
      for (const character of text) {
        actions.push({ type: 'keyDown', value: character }, { type: 'keyUp', value: character });
        if (delayMs > 0) actions.push({ type: 'pause', duration: delayMs });
      }
      await session.pressKeys(actions);
    },
    screenshot: async () => Buffer.from(await call<string>('GET', '/screenshot'), 'base64'),
    delete: async () => {
      await call('DELETE', '');
    },
  };
  return session;
}

/**
 * The processes started for a folder: the driver, the window and the web view's own
 * processes carry it in their environment (the data folder, the workspace), also once the
 * window has gone and they have been handed to another parent. A process that has ended
 * has no environment left to read.
 */
function processesFor(folder: string): number[] {
  const found: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      const values = readFileSync(`/proc/${entry}/environ`, 'utf8')
        .split('\0')
        .map((pair) => pair.slice(pair.indexOf('=') + 1));
      if (values.some((value) => value === folder || value.startsWith(`${folder}/`))) found.push(Number(entry));
    } catch {
      // the process ended while we looked, or is not ours to read
    }
  }
  return found;
}

/**
 * Removes a folder a suite made for the window, once every process started for it has
 * ended: the window saves as it closes and the web view's processes write their data folder
 * until they end, so nothing writes into the folder while it is removed. One that has not
 * ended after the window's own closing bound is stopped.
 */
export async function removeTempFolder(folder: string): Promise<void> {
  const deadline = Date.now() + 15_000;
  while (processesFor(folder).length > 0 && Date.now() < deadline) await sleep(100);
  for (const pid of processesFor(folder)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // it ended meanwhile
    }
  }
  while (processesFor(folder).length > 0) await sleep(50);
  rmSync(folder, { recursive: true, force: true });
}
