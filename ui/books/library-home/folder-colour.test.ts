import { describe, expect, it } from 'vitest';
import { FOLDER_PAINT, folderColour } from './folder-colour';

describe('folderColour', () => {
  it.each([
    { id: '', colour: 'manila' },
    { id: 'a', colour: 'kraft' },
    { id: 'b', colour: 'red' },
    { id: 'c', colour: 'green' },
    { id: 'd', colour: 'manila' },
    { id: 'ab', colour: 'green' },
    { id: 'é', colour: 'kraft' },
    // two UTF-16 code units, not one code point: counted by code point this would be manila
    { id: '😀', colour: 'kraft' },
    { id: 'b1a7c0de-0000-4000-8000-000000000001', colour: 'manila' },
    { id: 'b1a7c0de-0000-4000-8000-000000000002', colour: 'kraft' },
    { id: 'b1a7c0de-0000-4000-8000-000000000007', colour: 'red' },
    { id: '3f2a9c1e-7b4d-4e8a-9c6f-2d1b0e5a7c93', colour: 'green' },
  ])('$id is $colour', ({ id, colour }) => {
    expect(folderColour(id)).toBe(colour);
  });

  it('draws the four colours in their paints', () => {
    expect(FOLDER_PAINT).toEqual({ manila: '#d6bd86', kraft: '#b08657', red: '#8a4a3a', green: '#6d785b' });
  });
});
