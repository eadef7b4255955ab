// The folders stay floors: no import runs to a floor it may not use, past another folder's
// index.ts, or round in a cycle. The script's own findings are the message when one does.
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, it } from 'vitest';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// the script reads every file of the interface: on a machine busy with other suites that
// takes longer than a unit test's usual few seconds
it('finds no import against the layout of the folders', () => {
  const run = spawnSync(process.execPath, [path.join(root, 'scripts', 'deps-graph.mjs'), '--quiet'], { encoding: 'utf8' });
  expect(run.status, run.stdout + run.stderr).toBe(0);
}, 60_000);
