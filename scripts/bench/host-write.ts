// What one ws_write of a 1 MB chapter costs: the atomic write (temporary file,
// flush to disk, read-back, rename or copy) through `ws-runner --serve`, which
// runs the very command code of the window, and through the page bridge of the
// real window when a display is there (xvfb-run -a ...).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { newSession, repoRoot, startDriver } from '../../tests/host/webdriver';

const RUNS = 60;
const WARMUP = 5;
const SIZE = 1024 * 1024;

function chapterText(bytes: number): string {
  const line = 'Каретка вернулась, и лист медленно пополз вверх. The bell rang once.\n';
  return line.repeat(Math.round(bytes / Buffer.byteLength(line)));
}

function summarise(name: string, times: number[]): void {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  console.log(`${name.padEnd(44)} median ${at(0.5).toFixed(2)} ms   p99 ${at(0.99).toFixed(2)} ms   (${sorted.length} runs)`);
}

async function throughRunner(root: string, contents: string): Promise<number[]> {
  const runner = spawn(path.join(repoRoot, 'build', 'ws-runner'), ['--serve'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: runner.stdout })[Symbol.asyncIterator]();
  const times: number[] = [];
  try {
    for (let i = 0; i < WARMUP + RUNS; i++) {
      const request = JSON.stringify({ command: 'ws_write', args: { root, rel: `Книга/Рукопись/chapter-${i % 4}.md`, contents } });
      const start = performance.now();
      runner.stdin.write(request + '\n');
      const answer = await lines.next();
      const elapsed = performance.now() - start;
      if (answer.done || !(JSON.parse(answer.value) as { ok: boolean }).ok) throw new Error(`ws_write failed: ${answer.value}`);
      if (i >= WARMUP) times.push(elapsed);
    }
  } finally {
    runner.stdin.end();
  }
  return times;
}

async function throughBridge(root: string, dataHome: string, contents: string): Promise<number[]> {
  const driver = await startDriver({ env: { FOLIOLOOM_CI: '1', XDG_DATA_HOME: dataHome } });
  try {
    const session = await newSession(driver);
    try {
      await session.waitForDocument();
      // Timed inside the page: the figure is what the interface's storage code waits for.
      return await session.executeAsync<number[]>(
        `const [root, contents, warmup, runs, done] = arguments;
         (async () => {
           const times = [];
           for (let i = 0; i < warmup + runs; i++) {
             const start = performance.now();
             await window.folioloomHost.invoke('ws_write', { root, rel: 'Книга/bridge-' + (i % 4) + '.md', contents });
             if (i >= warmup) times.push(performance.now() - start);
           }
           return times;
         })().then(done, (error) => done(String(error)));`,
        root,
        contents,
        WARMUP,
        RUNS,
      );
    } finally {
      await session.delete().catch(() => {});
    }
  } finally {
    await driver.stop();
  }
}

const temp = mkdtempSync(path.join(tmpdir(), 'folioloom-bench-'));
try {
  const contents = chapterText(SIZE);
  console.log(`ws_write of ${(Buffer.byteLength(contents) / 1024 / 1024).toFixed(2)} MB (UTF-8), alternating over 4 files`);
  summarise('ws-runner --serve (command code alone)', await throughRunner(path.join(temp, 'runner'), contents));
  if (process.env.DISPLAY) {
    const times = await throughBridge(path.join(temp, 'bridge'), path.join(temp, 'data'), contents);
    if (!Array.isArray(times)) throw new Error(`bridge benchmark failed: ${String(times)}`);
    summarise('window.folioloomHost.invoke (real window)', times);
  } else {
    console.log('window.folioloomHost.invoke: skipped, no DISPLAY (run under xvfb-run -a)');
  }
} finally {
  rmSync(temp, { recursive: true, force: true });
}
