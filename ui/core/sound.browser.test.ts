// The sound engine against Chromium's own Web Audio and the samples the build serves:
// decoding the real files and building real nodes, without a sound card to hear them.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchChromium, openFixture } from '../../tests/support/browser';
import type { SoundReport } from './sound.fixture';

let browser: Browser;
let report: SoundReport;

beforeAll(async () => {
  browser = await launchChromium();
  const { page } = await openFixture(browser, 'ui/core/sound.fixture.ts', 'soundReport');
  report = await page.evaluate(() => (window as unknown as { soundReport: Promise<SoundReport> }).soundReport);
});

afterAll(async () => {
  await browser?.close();
});

describe('sound engine on the platform audio', () => {
  it('starts an audio context', () => {
    expect(report.context).not.toBeNull();
  });

  it('decodes every sample the build serves and leaves the others silent', () => {
    for (const sample of report.samples) expect({ name: sample.name, loaded: sample.loaded }).toEqual({ name: sample.name, loaded: sample.served });
  });

  it('the served key, space and backspace samples are short, the bell long', () => {
    // the build serves every sample: each of these is decoded, so each has a length
    const length = (name: string): number => {
      const duration = report.samples.find((s) => s.name === name)?.duration ?? null;
      expect(duration, `${name} decoded`).not.toBeNull();
      return duration!;
    };
    for (const name of ['key-01', 'key-02', 'key-03', 'key-04', 'key-05', 'space', 'backspace']) expect(length(name), name).toBeLessThan(0.1);
    expect(length('bell')).toBeGreaterThan(0.5);
  });

  it('every play operation runs on real nodes, with or without its sample', () => {
    expect(report.playErrors).toEqual([]);
    expect(report.expectedStarts).toBeGreaterThan(0);
    expect(report.started).toBe(report.expectedStarts);
  });
});
