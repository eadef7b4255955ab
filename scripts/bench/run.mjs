#!/usr/bin/env node
// Runs one TypeScript benchmark: bundles it for Node and runs it in a child process,
// so benchmarks use the same sources as the app without a TypeScript loader.
import { build } from 'esbuild';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import path from 'node:path';

const [entry, ...rest] = process.argv.slice(2);
if (!entry) {
  process.stderr.write('usage: node scripts/bench/run.mjs scripts/bench/<name>.ts [args...]\n');
  process.exit(2);
}
// Inside the checkout so that the bundle resolves node_modules like the sources do.
const benchRoot = path.resolve('build', 'bench');
mkdirSync(benchRoot, { recursive: true });
const dir = mkdtempSync(path.join(benchRoot, 'run-'));
const outfile = path.join(dir, 'bench.mjs');
try {
  await build({
    entryPoints: [path.resolve(entry)],
    outfile,
    bundle: true,
    platform: 'node',
    format: 'esm',
    target: 'node20',
    packages: 'external',
    logLevel: 'warning',
    banner: { js: "import { createRequire as __cr } from 'node:module'; const require = __cr(import.meta.url);" },
  });
  const result = spawnSync(process.execPath, ['--expose-gc', outfile, ...rest], {
    stdio: 'inherit',
    env: { ...process.env, FOLIOLOOM_REPO: process.cwd() },
  });
  process.exitCode = result.status ?? 1;
} finally {
  rmSync(dir, { recursive: true, force: true });
}
