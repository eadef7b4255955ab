import { describe, expect, it } from 'vitest';
import type { EngineEvent, Strike } from '../../core';
import { framePicture, type DispatchedBatch } from './frame-batch';

const ink = (char: string): Strike => ({ char, weight: 0.72, dx: 0, dy: 0, rot: 0, opacity: 1, color: 'black' });
const struck = (char: string, col: number, noPaper = false): EngineEvent => ({ type: 'struck', row: 6, col, strike: ink(char), noPaper });
const strikeKey = (char: string, col: number, bell = false): DispatchedBatch => ({
  events: [struck(char, col), { type: 'escaped', col: col + 1 }, ...(bell ? [{ type: 'bell' } as const] : [])],
});
const returnKey: DispatchedBatch = {
  events: [
    { type: 'lineFeed', row: 7 },
    { type: 'returned', col: 10 },
  ],
};

describe('framePicture', () => {
  it.each<{ name: string; batches: DispatchedBatch[]; sounds: string[]; strikes: string[]; rebuild: boolean; motion: string | null; moves: number }>([
    { name: 'one key: its sound, its ink and a carriage step', batches: [strikeKey('a', 10)], sounds: ['strike:a'], strikes: ['a@10'], rebuild: false, motion: 'step', moves: 1 },
    {
      name: 'keys held up together: every strike inked in order, one strike sound, the bell kept',
      batches: [strikeKey('a', 66), strikeKey('b', 67, true), strikeKey('c', 68)],
      sounds: ['strike:a', 'bell'],
      strikes: ['a@66', 'b@67', 'c@68'],
      rebuild: false,
      motion: 'step',
      moves: 3,
    },
    {
      name: 'a space bar after a strike: the space sound follows the events',
      batches: [strikeKey('a', 10), { events: [{ type: 'escaped', col: 12 }], keySound: 'space' }],
      sounds: ['strike:a', 'space'],
      strikes: ['a@10'],
      rebuild: false,
      motion: 'step',
      moves: 2,
    },
    { name: 'a carriage return moves as a return, not as a line move', batches: [returnKey], sounds: ['return'], strikes: [], rebuild: false, motion: 'return', moves: 1 },
    {
      name: 'a line feed of its own turns the platen',
      batches: [{ events: [{ type: 'platen', row: 7, half: false, direction: 1 }] }],
      sounds: ['platen:1'],
      strikes: [],
      rebuild: false,
      motion: 'lineMove',
      moves: 1,
    },
    {
      name: 'an erasure draws the sheet again instead of inking the strikes one by one',
      batches: [strikeKey('a', 10), { events: [{ type: 'backspaced', col: 10 }, { type: 'erased', row: 6, col: 10 }, { type: 'rowShifted', row: 6 }] }],
      sounds: ['strike:a', 'backspace'],
      strikes: [],
      rebuild: true,
      motion: 'step',
      moves: 2,
    },
    {
      name: 'an eject and a fresh sheet: drawn again, the motions before them dropped, the next key steps',
      batches: [strikeKey('a', 10), { events: [{ type: 'paperEjected' }] }, { events: [{ type: 'paperInserted' }] }, strikeKey('b', 10)],
      sounds: ['strike:a', 'eject'],
      strikes: [],
      rebuild: true,
      motion: 'step',
      moves: 2,
    },
    {
      name: 'keys without paper: heard, never inked',
      batches: [{ events: [struck('a', 10, true)] }, { events: [struck('b', 10, true)] }],
      sounds: ['noPaper'],
      strikes: [],
      rebuild: false,
      motion: null,
      moves: 0,
    },
    { name: 'a blocked key', batches: [{ events: [{ type: 'locked' }] }], sounds: ['locked'], strikes: [], rebuild: false, motion: null, moves: 0 },
    { name: 'nothing waiting', batches: [], sounds: [], strikes: [], rebuild: false, motion: null, moves: 0 },
  ])('$name', ({ batches, sounds, strikes, rebuild, motion, moves }) => {
    const picture = framePicture(batches);
    expect(picture.sounds.map((s) => (s.kind === 'strike' ? `strike:${s.char}` : s.kind === 'platen' ? `platen:${s.direction}` : s.kind))).toEqual(sounds);
    expect(picture.strikes.map((s) => `${s.strike.char}@${s.col}`)).toEqual(strikes);
    expect({ rebuild: picture.rebuild, motion: picture.motion, moves: picture.moves }).toEqual({ rebuild, motion, moves });
  });
});
