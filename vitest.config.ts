import { defineConfig } from 'vitest/config';

// Three kinds of suite share one runner so that one command reports one total:
// pure logic in Node, pages in headless Chromium, and the native window under Xvfb.
export default defineConfig({
  test: {
    projects: [
      {
        test: {
          name: 'unit',
          include: ['ui/**/*.test.ts', 'scripts/**/*.test.ts'],
          exclude: ['**/*.browser.test.ts', 'node_modules/**'],
          environment: 'node',
          // a few storage and session files run real folders and timers: on a machine busy with
          // other work they outlast the default 5 s without anything being wrong
          testTimeout: 30_000,
        },
      },
      {
        test: {
          name: 'browser',
          include: ['ui/**/*.browser.test.ts', 'tests/browser/**/*.test.ts'],
          environment: 'node',
          // the longest flows (a restart, a crash of the page) take half a minute on a quiet
          // machine; with both cores busy with other work they take twice that
          testTimeout: 120_000,
          hookTimeout: 120_000,
          // what the page shows after a key or a click comes in its own time: a busy machine
          // brings it later than the one second a poll waits by default
          expect: { poll: { timeout: 10_000 } },
        },
      },
      {
        test: {
          name: 'host',
          include: ['tests/host/**/*.test.ts'],
          environment: 'node',
          testTimeout: 120_000,
          hookTimeout: 120_000,
          // what the page shows after a key or a click comes in its own time: a busy machine
          // brings it later than the one second a poll waits by default
          expect: { poll: { timeout: 10_000 } },
        },
      },
    ],
  },
});
