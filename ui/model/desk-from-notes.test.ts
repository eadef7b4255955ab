import { describe, expect, it } from 'vitest';
import { deskFromNotes, deskItemSize, itemRotation, type LegacyNote } from './index';

const note = (fields: Partial<LegacyNote>): LegacyNote => ({
  id: 'n', kind: 'note', text: '', tags: [], nearSceneId: null, createdAt: 1000, ...fields,
});

describe('deskFromNotes', () => {
  it('lays a text note and a sheet reference side by side, clear of the wide sticker', () => {
    const tags = ['sea'];
    const notes = [
      note({ id: 'n1', text: 'The keeper lies.', tags, nearSceneId: 'c1', createdAt: 1234 }),
      note({ id: 'n2', kind: 'sheet-probe', sheetId: 'sheet-9' }),
    ];
    const desk = deskFromNotes(notes);
    expect(desk.links).toEqual([]);
    expect(desk.items).toMatchObject([
      { kind: 'sticker', x: 26, y: 27, color: '#f5e6a8', text: 'The keeper lies.', tags: ['sea'], nearSceneId: 'c1', sheetId: null, createdAt: 1234 },
      { kind: 'paper', x: 316, y: 29, sheetId: 'sheet-9', text: '' },
    ]);
    for (const item of desk.items) {
      expect(item.id).not.toMatch(/^n\d$/);
      expect(item.rotation).toBe(itemRotation(item.id));
    }
    expect(desk.items[0].tags).not.toBe(tags);
  });

  it.each([
    ['a sheet reference without a sheet becomes a card', note({ kind: 'sheet-probe', text: 'lost', sheetId: null }), 'sticker'],
    ['a note of any other kind becomes a card', note({ kind: 'idea', text: 'x' }), 'sticker'],
    ['a sheet reference becomes a paper', note({ kind: 'sheet-probe', sheetId: 's' }), 'paper'],
  ])('%s', (_, legacy, kind) => {
    expect(deskFromNotes([legacy]).items[0].kind).toBe(kind);
  });

  it('keeps every item of a long list apart', () => {
    const desk = deskFromNotes(Array.from({ length: 30 }, (_, i) => note({ id: `n${i}`, kind: i % 3 ? 'note' : 'sheet-probe', sheetId: `s${i}` })));
    const overlapping = desk.items.flatMap((a, i) =>
      desk.items.slice(i + 1).filter((b) => {
        const sa = deskItemSize(a.kind);
        const sb = deskItemSize(b.kind);
        return a.x < b.x + sb.width && b.x < a.x + sa.width && a.y < b.y + sb.height && b.y < a.y + sa.height;
      }),
    );
    expect(overlapping).toEqual([]);
  });
});
