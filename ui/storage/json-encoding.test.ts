import { describe, expect, it } from 'vitest';
import { encodeRecord, encodeRecordAround } from './json-encoding';

describe('a record encoded around the text of a nested one', () => {
  it.each([
    ['an object with nested lists and objects', { row: 3, strikes: [{ char: 'a', dx: -0.125, rot: 1e-7 }, { char: '"\\', dx: 0 }], empty: [], none: {} }],
    ['a string holding line feeds and tabs', { text: 'one\ntwo\r\n\tthree', more: ['\n'] }],
    ['text beyond ASCII', { title: 'Рукопись — «глава» 📖', combining: 'é' }],
    ['an empty object', {}],
    ['a list', [1, [2, [3]], { deep: { deeper: [] } }]],
    ['a bare value', 'plain'],
  ])('is the same text as encoding the whole: %s', (_name, nested) => {
    const outer = { id: 'r1', sheetId: 's1', variantOf: null, savedAt: 1700000000000 };
    expect(encodeRecordAround(outer, 'sheet', encodeRecord(nested))).toBe(encodeRecord({ ...outer, sheet: nested }));
  });

  it('puts the nested value last even where the object held the key before other keys', () => {
    const outer = { sheet: 'old', id: 'r1' };
    expect(encodeRecordAround(outer, 'sheet', encodeRecord([1]))).toBe(encodeRecord({ id: 'r1', sheet: [1] }));
  });
});
