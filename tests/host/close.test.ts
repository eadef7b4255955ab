// The host gives the document its last word before it goes: a close request of
// the window and SIGTERM / SIGINT call window.folioloomBeforeClose and wait for
// it, but never longer than five seconds. Driven in the real window under Xvfb.
import { existsSync, mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { hostBinary, newSession, startDriver, requireHostWindow, waitFor, type Driver, type Session, removeTempFolder } from './webdriver';

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// The host process the driver started for us: its child named after our binary.
function hostPidOf(driverPid: number): number {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const command = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      if (Number(fields[1]) === driverPid && command === path.basename(hostBinary)) return Number(entry);
    } catch {
      // the process ended while we looked
    }
  }
  throw new Error(`no ${path.basename(hostBinary)} process below the driver ${driverPid}`);
}

// Ended: gone, or a zombie its parent has not collected yet.
function hasEnded(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z');
  } catch {
    return true;
  }
}

async function waitForEnd(pid: number, timeoutMs: number): Promise<number> {
  const started = Date.now();
  while (Date.now() - started < timeoutMs) {
    if (hasEnded(pid)) return Date.now() - started;
    await sleep(50);
  }
  throw new Error(`process ${pid} still runs after ${timeoutMs} ms`);
}

describe('closing the host window', () => {
  const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-close-'));
  const workspace = path.join(temp, 'workspace');
  let driver: Driver | undefined;
  let session: Session | undefined;
  let hostPid = 0;

  beforeAll(requireHostWindow);

  async function openWindow(beforeClose: string): Promise<Session> {
    driver = await startDriver({
      env: { FOLIOLOOM_CI: '1', FOLIOLOOM_CI_WORKSPACE: workspace, XDG_DATA_HOME: path.join(temp, 'data') },
    });
    session = await newSession(driver);
    await session.waitForDocument();
    // the program has opened its workspace (the folder the stand-in saves into) once its library shows
    await waitFor(session, "return performance.getEntriesByName('folioloom:library-shown').length > 0", undefined, 60_000);
    hostPid = hostPidOf(driver.process.pid ?? 0);
    // A stand-in for the document's own save: it writes through the bridge, as the store does.
    await session.executeSync(
      `const [root, body] = arguments;
       window.beforeCloseCalls = 0;
       const save = (rel, contents) => window.folioloomHost.invoke('ws_write', { root, rel, contents });
       window.folioloomBeforeClose = new Function('save', 'return async () => { window.beforeCloseCalls += 1; ' + body + ' };')(save);`,
      workspace,
      beforeClose,
    );
    return session;
  }

  // The window may be gone before an answer could come back, so nothing waits for one.
  async function requestClose(open: Session): Promise<void> {
    await open.executeSync("window.folioloomHost.invoke('automation_close_window').catch(() => {})");
  }

  afterEach(async () => {
    await session?.delete().catch(() => {});
    await driver?.stop();
    session = undefined;
    driver = undefined;
  });

  afterAll(() => removeTempFolder(temp));

  it.each([
    { signal: 'SIGTERM' as const, rel: 'term.json' },
    { signal: 'SIGINT' as const, rel: 'int.json' },
  ])('saves before quitting on $signal', async ({ signal, rel }) => {
    await openWindow(`await new Promise((r) => setTimeout(r, 300)); await save('${rel}', '{"saved":true}'); return true;`);
    process.kill(hostPid, signal);
    const took = await waitForEnd(hostPid, 8000);
    expect(readFileSync(path.join(workspace, rel), 'utf8')).toBe('{"saved":true}');
    expect(took).toBeLessThan(4000);
  });

  it.each([
    // Held by the page, as a save stuck on a dead disk would be; an unreferenced
    // promise would be collected and reported as an error at once.
    { case: 'never answers', body: 'window.stuck = new Promise(() => {}); await window.stuck;', minimum: 4500 },
    { case: 'answers false', body: 'return false;', minimum: 0 },
    { case: 'throws', body: "throw new Error('disk gone');", minimum: 0 },
  ])('quits on SIGTERM within the deadline when the document $case', async ({ body, minimum }) => {
    await openWindow(body);
    process.kill(hostPid, 'SIGTERM');
    const took = await waitForEnd(hostPid, 7000);
    expect(took).toBeGreaterThanOrEqual(minimum);
    expect(took).toBeLessThan(6500);
  });

  it('keeps the window open while the document reports a failed save, and closes once it has saved', async () => {
    const open = await openWindow(
      `if (window.beforeCloseCalls === 1) return false; await save('closed.json', '{"second":true}'); return true;`,
    );
    await requestClose(open);
    await sleep(1500);
    expect(hasEnded(hostPid)).toBe(false);
    expect(await open.executeSync('return window.beforeCloseCalls')).toBe(1);
    expect(existsSync(path.join(workspace, 'closed.json'))).toBe(false);

    await requestClose(open);
    await waitForEnd(hostPid, 4000);
    expect(readFileSync(path.join(workspace, 'closed.json'), 'utf8')).toBe('{"second":true}');
  });

  it('closes the window when the document defines no save step', async () => {
    const open = await openWindow('return true;');
    await open.executeSync('delete window.folioloomBeforeClose');
    await requestClose(open);
    expect(await waitForEnd(hostPid, 4000)).toBeLessThan(2000);
  });
});
