import { describe, expect, it } from 'vitest';
import { detentPull, ridgeBands, turnEasing } from './knob-light';

describe('knob motion', () => {
  it.each([
    { p: 0, e: 0 },
    { p: 0.6, e: 1.06 },
    { p: 1, e: 1 },
  ])('eases a turn to $e at $p of its time', ({ p, e }) => {
    expect(turnEasing(p)).toBeCloseTo(e, 12);
  });

  it('never eases beyond the 6 % overshoot nor backwards', () => {
    let previous = 0;
    for (let i = 0; i <= 60; i++) {
      const value = turnEasing(i / 100);
      expect(value).toBeGreaterThanOrEqual(previous);
      previous = value;
    }
    for (let i = 60; i <= 100; i++) expect(turnEasing(i / 100)).toBeLessThanOrEqual(1.06 + 1e-12);
  });

  it.each([
    { detents: 0, shown: 0 },
    { detents: 0.25, shown: 0.5 ** 2.2 / 2 },
    { detents: 0.5, shown: 0.5 },
    { detents: -1.75, shown: -2 + 0.5 ** 2.2 / 2 },
    { detents: 2, shown: 2 },
  ])('pulls a drag at $detents detents to $shown', ({ detents, shown }) => {
    expect(detentPull(detents)).toBeCloseTo(shown, 12);
  });

  it('shows only the front half of the grip, and the marker only when ridge 0 faces the viewer', () => {
    const front = ridgeBands(0);
    for (const band of front.bands) {
      expect(band.y).toBeGreaterThanOrEqual(-100 - 1e-9);
      expect(band.y + band.height).toBeLessThanOrEqual(100 + 0.25 + 0.05 + 1e-9);
    }
    expect(front.marker).toEqual({ y: -0, height: 6 });
    expect(ridgeBands(180).marker).toBeNull();
    expect(ridgeBands(88).marker).toBeNull();
  });
});
