// The host's randomised attacks run long: the path fuzzer (links to parents and
// outside, "..", empty names, long names, NUL bytes, names that are not UTF-8),
// a link flipping between an inside and an outside folder while writes run, and
// SIGKILL at random moments of 1-8 MiB writes over an existing file. Prints the
// cases tried and the failures found for each.
//
//   node scripts/bench/run.mjs scripts/bench/host-hardening.ts [--scale 20] [--runner path/to/ws-runner]
//
// --runner measures another build of ws-runner (an older one, for figures before
// a change); the default is this checkout's build/ws-runner.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { repoRoot } from '../../tests/host/webdriver';

function option(name: string, fallback: string): string {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 && process.argv[at + 1] ? process.argv[at + 1]! : fallback;
}

const scale = option('scale', '20');
const runner = path.resolve(option('runner', path.join(repoRoot, 'build', 'ws-runner')));
const tests = path.join(repoRoot, 'build', 'host', 'tests', 'hardening_tests');
for (const needed of [runner, tests]) {
  if (!existsSync(needed)) throw new Error(`${needed} is missing: build the host with its tests (scripts/setup.sh --with-tests)`);
}

console.log(`ws-runner: ${runner}\nscale: ${scale} (the test suite runs scale 1)\n`);
const started = Date.now();
const child = spawn(tests, ['--gtest_filter=Hardening.*'], {
  env: { ...process.env, FOLIOLOOM_WS_RUNNER: runner, FOLIOLOOM_HARDENING_SCALE: scale },
  stdio: ['ignore', 'pipe', 'inherit'],
});
const figures: string[] = [];
for await (const line of createInterface({ input: child.stdout! })) {
  if (line.startsWith('[figures] ')) {
    figures.push(line.slice('[figures] '.length));
    console.log(line.slice('[figures] '.length));
  } else if (line.startsWith('[seed] ')) {
    console.log(`  (${line.slice('[seed] '.length)}; FOLIOLOOM_HARDENING_SEED repeats it)`);
  }
}
await new Promise((resolve) => child.once('close', resolve));
console.log(`\n${figures.length} loops in ${((Date.now() - started) / 1000).toFixed(0)} s`);
