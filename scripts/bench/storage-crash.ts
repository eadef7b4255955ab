// Kills a writer's session while it saves a book (the store on the host's own command
// runner, both killed at once), again and again, and checks the book each time: it
// opens, the interrupted save is reported, every sheet holds a text it was saved with,
// and the next save succeeds. Prints the cases tried and the failures found.
// Options: --kills N (default 100), --seed N, --max-delay MS (default 1500).
import path from 'node:path';
import { killLoop } from '../../ui/storage/test-support/kill-loop';

const repo = process.env.FOLIOLOOM_REPO ?? process.cwd();
process.env.FOLIOLOOM_WS_RUNNER ??= path.join(repo, 'build', 'ws-runner');

function option(name: string, fallback: number): number {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 ? Number(process.argv[at + 1]) : fallback;
}

const kills = option('kills', 100);
const started = performance.now();
const result = await killLoop(kills, {
  seed: option('seed', 7),
  maxDelayMs: option('max-delay', 1500),
  log: process.argv.includes('--verbose') ? (line) => console.log(line) : undefined,
});
for (const failure of result.failures) console.log(`  ${failure}`);
console.log(`kill during save: ${result.tried} cases tried, ${result.failures.length} failures (${((performance.now() - started) / 1000).toFixed(0)} s)`);
