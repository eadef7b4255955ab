// Runs the host's own workspace command code (build/ws-runner) as a child process so
// that storage tests exercise the real commands on real files. One process per test
// file; requests are answered strictly in order, one line each.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import type { HostInvoke } from '../host-bridge';
import { hostFailure } from '../host-commands';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

export function wsRunnerPath(): string {
  return process.env.FOLIOLOOM_WS_RUNNER ?? path.join(repoRoot, 'build', 'ws-runner');
}

export interface WsRunner {
  invoke: HostInvoke;
  /** Every command sent so far, in order, for tests that check which commands ran (unless switched off). */
  calls: { command: string; args: Record<string, unknown> }[];
  close(): Promise<void>;
}

export function startWsRunner(options: { recordCalls?: boolean } = {}): WsRunner {
  const recordCalls = options.recordCalls ?? true;
  const executable = wsRunnerPath();
  if (!existsSync(executable)) {
    throw new Error(`${executable} is missing: build it with cmake --build build/host --target ws-runner`);
  }
  const child: ChildProcessWithoutNullStreams = spawn(executable, ['--serve'], { stdio: ['pipe', 'pipe', 'pipe'] });
  const waiting: { resolve: (value: unknown) => void; reject: (error: Error) => void }[] = [];
  const calls: WsRunner['calls'] = [];
  let stderr = '';
  child.stderr.on('data', (chunk: Buffer) => {
    stderr += chunk.toString();
  });
  createInterface({ input: child.stdout }).on('line', (line) => {
    const next = waiting.shift();
    if (!next) return;
    const answer = JSON.parse(line) as { ok: boolean; value?: unknown; error?: string; code?: string; path?: string };
    if (answer.ok) next.resolve(answer.value ?? null);
    else next.reject(hostFailure(answer.error ?? 'unknown error', answer.code ?? '', answer.path ?? ''));
  });
  child.on('exit', (code) => {
    for (const pending of waiting.splice(0)) pending.reject(new Error(`ws-runner exited (${code}): ${stderr}`));
  });
  const invoke: HostInvoke = (command, args = {}) =>
    new Promise((resolve, reject) => {
      if (recordCalls) calls.push({ command, args });
      waiting.push({ resolve, reject });
      child.stdin.write(JSON.stringify({ command, args }) + '\n');
    });
  return {
    invoke,
    calls,
    close: () =>
      new Promise<void>((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once('exit', () => resolve());
        child.stdin.end();
      }),
  };
}

export async function makeTempDir(prefix = 'folioloom-storage-'): Promise<string> {
  return mkdtemp(path.join(tmpdir(), prefix));
}

export async function removeTempDir(dir: string): Promise<void> {
  await rm(dir, { recursive: true, force: true });
}
