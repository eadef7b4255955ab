import { expect, it } from 'vitest';
import { killLoop } from './test-support/kill-loop';

// A few kills here; scripts/bench/storage-crash.ts runs the same loop for as long as asked.
it('a book killed while it saves opens, reports the interrupted save, keeps every sheet and saves again', async () => {
  const result = await killLoop(6, { seed: 11, maxDelayMs: 1200 });
  expect(result.failures).toEqual([]);
}, 120_000);
