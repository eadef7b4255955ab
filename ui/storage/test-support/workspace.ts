// A real workspace for a test file: the host's command runner and a fresh temporary
// folder per test, reached through the host backend exactly as the desktop reaches it.
import { readFile, readdir } from 'node:fs/promises';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import { HostCommandBackend } from '../host-backend';
import { makeTempDir, removeTempDir, startWsRunner, type WsRunner } from './ws-runner';

export interface TestWorkspace {
  runner: WsRunner;
  root: string;
  backend: HostCommandBackend;
  /** Reads a file of the workspace straight from the disk. */
  disk(rel: string): Promise<string>;
  /** Names in a folder of the workspace straight from the disk, sorted. */
  names(rel: string): Promise<string[]>;
}

export function useTestWorkspace(): TestWorkspace {
  const workspace = {} as TestWorkspace;
  beforeAll(() => {
    workspace.runner = startWsRunner();
  });
  afterAll(async () => {
    await workspace.runner.close();
  });
  beforeEach(async () => {
    workspace.root = await makeTempDir();
    workspace.backend = new HostCommandBackend(workspace.root, workspace.runner.invoke);
    workspace.runner.calls.length = 0;
  });
  afterEach(async () => {
    await removeTempDir(workspace.root);
  });
  workspace.disk = (rel) => readFile(path.join(workspace.root, rel), 'utf8');
  workspace.names = async (rel) => (await readdir(path.join(workspace.root, rel))).sort();
  return workspace;
}
