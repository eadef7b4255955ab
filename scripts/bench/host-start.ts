// From starting the host to the document's load event, in the real window,
// measured two ways.
//
// 1. The release build through WebKitWebDriver (the embedded asset table).
// WebKitWebDriver launches build/folioloom as soon as it receives
// POST /session, so the wall-clock time just before that request is the start
// of the process (give or take the driver's fork, well under a millisecond).
// The page reports when its load event ended as an absolute time
// (performance.timeOrigin + the navigation entry's loadEventEnd) on the same
// clock. Their difference covers process start, GTK and WebKit start-up, the
// web process, serving index.html and every asset it loads from the embedded
// table, and the document's own start-up up to its load event. The split at
// navigation start separates the host's part from the document's. It is an
// upper bound: in automation mode the window is only made once the driver has
// connected to the process and asked for it.
//
// 2. A plain start without the driver: the host is started with
// FOLIOLOOM_DEV_URL pointing at a server of this script that serves build/web
// with one line added to index.html, which posts the load event's absolute
// time back. The document then comes over loopback HTTP instead of the table.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import contentTypes from '../content-types.json';
import { freePort, hostBinary, newSession, repoRoot, startDriver } from '../../tests/host/webdriver';

const RUNS = 15;

function summarise(name: string, times: number[]): void {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  console.log(`${name.padEnd(48)} median ${at(0.5).toFixed(0)} ms   p99 ${at(0.99).toFixed(0)} ms   (${sorted.length} runs)`);
}

if (!process.env.DISPLAY) {
  console.error('host-start needs a display: run it under xvfb-run -a');
  process.exit(1);
}

const REPORT_LOAD = `<script>addEventListener('load', () => setTimeout(() => {
  const entry = performance.getEntriesByType('navigation')[0];
  fetch('/__loaded', { method: 'POST', body: String(performance.timeOrigin + entry.loadEventEnd) });
}));</script>`;

async function plainStarts(dataHome: string): Promise<number[]> {
  const webRoot = path.join(repoRoot, 'build', 'web');
  const types = contentTypes as Record<string, string>;
  let reportLoad: (at: number) => void = () => {};
  const server = createServer((request, response) => {
    const url = new URL(request.url ?? '/', 'http://localhost');
    if (url.pathname === '/__loaded') {
      let body = '';
      request.on('data', (chunk: Buffer) => (body += chunk.toString()));
      request.on('end', () => {
        response.end();
        reportLoad(Number(body));
      });
      return;
    }
    let file = path.join(webRoot, decodeURIComponent(url.pathname));
    if (!file.startsWith(webRoot) || !statSync(file, { throwIfNoEntry: false })?.isFile()) file = path.join(webRoot, 'index.html');
    let bytes: string | Buffer = readFileSync(file);
    if (file.endsWith('index.html')) bytes = bytes.toString('utf8').replace('</head>', REPORT_LOAD + '</head>');
    response.writeHead(200, { 'content-type': types[path.extname(file).toLowerCase()] ?? 'application/octet-stream' });
    response.end(bytes);
  });
  const port = await freePort();
  await new Promise<void>((resolve) => server.listen(port, '127.0.0.1', resolve));
  const times: number[] = [];
  try {
    for (let run = 0; run < RUNS; run++) {
      const loaded = new Promise<number>((resolve) => (reportLoad = resolve));
      const started = Date.now();
      const host = spawn(hostBinary, [], {
        env: { ...process.env, XDG_DATA_HOME: dataHome, FOLIOLOOM_DEV_URL: `http://127.0.0.1:${port}/` },
        stdio: 'ignore',
      });
      const timeout = new Promise<number>((_, reject) => setTimeout(() => reject(new Error('no load event in 30 s')), 30_000));
      try {
        times.push((await Promise.race([loaded, timeout])) - started);
      } finally {
        const exited = new Promise((resolve) => host.once('exit', resolve));
        host.kill('SIGTERM');
        await exited;
      }
    }
  } finally {
    server.close();
  }
  return times;
}

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-bench-'));
const toLoad: number[] = [];
const toNavigation: number[] = [];
const navigationToLoad: number[] = [];
try {
  // One data folder for all runs: a writer's machine starts with its settings in place.
  const driver = await startDriver({ env: { FOLIOLOOM_CI: '1', XDG_DATA_HOME: path.join(temp, 'data') } });
  try {
    for (let run = 0; run < RUNS; run++) {
      const started = Date.now();
      const session = await newSession(driver);
      try {
        await session.waitForDocument(30_000);
        const marks = await session.executeAsync<{ origin: number; loadEnd: number }>(
          `const done = arguments[0];
           const report = () => {
             const entry = performance.getEntriesByType('navigation')[0];
             if (!entry || entry.loadEventEnd === 0) return setTimeout(report, 10);
             done({ origin: performance.timeOrigin, loadEnd: entry.loadEventEnd });
           };
           report();`,
        );
        toLoad.push(marks.origin + marks.loadEnd - started);
        toNavigation.push(marks.origin - started);
        navigationToLoad.push(marks.loadEnd);
      } finally {
        await session.delete().catch(() => {});
      }
    }
  } finally {
    await driver.stop();
  }
  summarise('through the driver: host start -> load event', toLoad);
  summarise('  host start -> navigation start', toNavigation);
  summarise('  navigation start -> load event', navigationToLoad);
  summarise('plain start (dev server): host start -> load', await plainStarts(path.join(temp, 'data')));
} finally {
  rmSync(temp, { recursive: true, force: true });
}
