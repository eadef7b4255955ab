import { describe, expect, it } from 'vitest';
import { PageGrid, sheetText, type Strike, type StrikeColor } from './grid';

function ink(char: string, color: StrikeColor = 'black'): Strike {
  return { char, weight: 0.72, dx: 0.1, dy: -0.2, rot: 0.3, opacity: 0.9, color };
}

/** A row typed from `col` on, one strike per character; spaces are left empty. */
function type(grid: PageGrid, row: number, col: number, text: string): void {
  [...text].forEach((char, i) => {
    if (char !== ' ') grid.imprint(row, col + i, ink(char));
  });
}

function rowText(grid: PageGrid, row: number, from = 0, to = grid.cols): string {
  let text = '';
  for (let c = from; c < to; c++) text += grid.get(row, c).at(-1)?.char ?? '.';
  return text;
}

describe('imprint and erase', () => {
  it.each([
    ['row -1', -1, 5],
    ['row = rows', 70, 5],
    ['col -1', 5, -1],
    ['col = cols', 5, 82],
  ])('out of range at %s changes nothing and erases nothing', (_name, row, col) => {
    const grid = new PageGrid(82, 70);
    grid.imprint(row, col, ink('x'));
    expect(grid.entries()).toEqual([]);
    expect(grid.erase(row, col)).toEqual([]);
    expect(grid.get(row, col)).toEqual([]);
  });

  it('keeps overstrikes oldest first and shows the newest', () => {
    const grid = new PageGrid(82, 70);
    grid.imprint(0, 0, ink('o'));
    grid.imprint(0, 0, ink('/'));
    expect(grid.get(0, 0).map((s) => s.char)).toEqual(['o', '/']);
    expect(sheetText(grid)).toBe('/');
  });

  it('hands out copies, never its own strikes', () => {
    const grid = new PageGrid(82, 70);
    grid.imprint(1, 1, ink('a'));
    grid.get(1, 1)[0]!.char = 'z';
    grid.entries()[0]!.strikes[0]!.char = 'z';
    expect(grid.get(1, 1)[0]!.char).toBe('a');
  });

  it('erase removes the cell and returns its strikes; a cell made again goes to the end', () => {
    const grid = new PageGrid(82, 70);
    grid.imprint(0, 0, ink('a'));
    grid.imprint(0, 1, ink('b'));
    expect(grid.erase(0, 0).map((s) => s.char)).toEqual(['a']);
    expect(grid.hasContent(0, 0)).toBe(false);
    grid.imprint(0, 0, ink('c'));
    expect(grid.entries().map((e) => e.col)).toEqual([1, 0]);
  });
});

describe('sheetText', () => {
  it.each<[string, (grid: PageGrid) => void, string]>([
    ['an empty grid', () => {}, ''],
    ['strikes only in row 6', (g) => type(g, 6, 10, 'Hello  there'), '\n\n\n\n\n\n          Hello  there'],
    ['inner empty rows and trailing blanks', (g) => { type(g, 0, 0, 'one'); type(g, 2, 0, 'two'); g.imprint(2, 80, ink(' ')); }, 'one\n\ntwo'],
    ['a correction over ink', (g) => { g.imprint(0, 0, ink('a')); g.imprint(0, 0, ink('a', 'correction')); type(g, 0, 1, 'b'); }, ' b'],
    ['ink over a correction', (g) => { g.imprint(0, 0, ink('a')); g.imprint(0, 0, ink('a', 'correction')); g.imprint(0, 0, ink('e')); }, 'e'],
  ])('%s', (_name, fill, expected) => {
    const grid = new PageGrid(82, 70);
    fill(grid);
    expect(sheetText(grid)).toBe(expected);
  });

  it('does not reach cells stored outside the sheet', () => {
    const grid = PageGrid.fromJSON({
      cols: 82,
      rows: 3,
      cells: [
        { row: 0, col: 0, strikes: [ink('a')] },
        { row: 5, col: 0, strikes: [ink('x')] },
        { row: 1, col: 90, strikes: [ink('y')] },
      ],
    });
    expect(grid.get(5, 0).map((s) => s.char)).toEqual(['x']);
    expect(sheetText(grid)).toBe('a');
  });

  it.each<[string, Array<[number, string]>, string]>([
    ['one-and-a-half spacing reads one line per typed line', [[6, 'one'], [7.5, 'two'], [9, 'three'], [10.5, 'four']], '\n\n\n\n\n\none\ntwo\nthree\nfour'],
    ['an empty line at one-and-a-half spacing stays a gap', [[0, 'one'], [3, 'two']], 'one\n\n\ntwo'],
    ['a half step below a line reads after it', [[2, 'base'], [2.5, 'sub'], [3, 'next']], '\n\nbase\nsub\nnext'],
    ['a line in the first half row comes first', [[0.5, 'top'], [2, 'body']], 'top\nbody'],
    ['a half line after the last whole row is kept', [[69.5, 'foot']], '\n'.repeat(69) + 'foot'],
  ])('%s', (_name, lines, expected) => {
    const grid = new PageGrid(82, 70);
    for (const [row, text] of lines) type(grid, row, 0, text);
    expect(sheetText(grid)).toBe(expected);
  });
});

describe('sheetText after changes', () => {
  it.each<[string, (grid: PageGrid) => void, string]>([
    ['overstrike', (g) => g.imprint(0, 1, ink('X')), 'aXc\nde'],
    ['correction on top', (g) => g.imprint(0, 1, ink('b', 'correction')), 'a c\nde'],
    ['erase', (g) => g.erase(0, 2), 'ab\nde'],
    ['shift right', (g) => g.shiftRowRight(1, 0, 10), 'abc\n de'],
    ['shift left', (g) => g.shiftRowLeft(0, 0, 10), 'bc\nde'],
    ['a new row', (g) => g.imprint(3, 0, ink('z')), 'abc\nde\n\nz'],
  ])('follows %s', (_name, change, expected) => {
    const grid = new PageGrid(82, 10);
    type(grid, 0, 0, 'abc');
    type(grid, 1, 0, 'de');
    expect(sheetText(grid)).toBe('abc\nde');
    change(grid);
    expect(sheetText(grid)).toBe(expected);
    expect(sheetText(PageGrid.fromJSON(grid.toJSON()))).toBe(expected);
  });

  it('a strike record changed after imprinting does not change the sheet', () => {
    const grid = new PageGrid(82, 10);
    const strike = ink('a');
    grid.imprint(0, 0, strike);
    expect(sheetText(grid)).toBe('a');
    strike.char = 'z';
    expect(sheetText(grid)).toBe('a');
    expect(grid.get(0, 0)[0]!.char).toBe('a');
  });
});

describe('shiftRowRight', () => {
  it.each<[string, string, number, number, boolean, string]>([
    // name, row before (cols 0..11), from, limit, result, row after
    ['moves [from, last] one right', '..abc.......', 2, 12, true, '...abc......'],
    ['moves only from `from` on', '..abc.......', 3, 12, true, '..a.bc......'],
    ['nothing in the span', 'ab..........', 2, 12, true, 'ab..........'],
    ['last content on limit - 1 refuses', '..abc..xyz..', 2, 10, false, '..abc..xyz..'],
    ['content at or past the limit stays', '..abc....xy.', 2, 9, true, '...abc...xy.'],
  ])('%s', (_name, before, from, limit, result, after) => {
    const grid = new PageGrid(12, 3);
    type(grid, 1, 0, before.replaceAll('.', ' '));
    expect(grid.shiftRowRight(1, from, limit)).toBe(result);
    expect(rowText(grid, 1)).toBe(after);
  });

  it('refuses a row outside the sheet', () => {
    const grid = new PageGrid(12, 3);
    expect(grid.shiftRowRight(3, 0, 12)).toBe(false);
    expect(grid.shiftRowRight(-1, 0, 12)).toBe(false);
  });

  it('keeps every strike of a moved cell and puts it at the end of the order', () => {
    const grid = new PageGrid(12, 3);
    grid.imprint(0, 2, ink('o'));
    grid.imprint(0, 2, ink('/'));
    grid.imprint(0, 5, ink('z'));
    grid.shiftRowRight(0, 2, 5);
    expect(grid.entries().map((e) => [e.col, e.strikes.map((s) => s.char).join('')])).toEqual([
      [5, 'z'],
      [3, 'o/'],
    ]);
  });
});

describe('shiftRowLeft', () => {
  it('closes up column 10 from 11 … 20 within 75 and leaves 75 and beyond alone', () => {
    const grid = new PageGrid(82, 10);
    type(grid, 4, 11, 'abcdefghij');
    type(grid, 4, 75, 'XYZ');
    grid.shiftRowLeft(4, 10, 75);
    expect(rowText(grid, 4, 10, 20)).toBe('abcdefghij');
    expect(rowText(grid, 4, 20, 75)).toBe('.'.repeat(55));
    expect(rowText(grid, 4, 75, 78)).toBe('XYZ');
  });

  it.each([
    ['from = limit', 5, 5],
    ['from > limit', 7, 5],
  ])('changes nothing when %s', (_name, from, limit) => {
    const grid = new PageGrid(12, 3);
    type(grid, 0, 0, 'abcdefghijkl');
    grid.shiftRowLeft(0, from, limit);
    expect(rowText(grid, 0)).toBe('abcdefghijkl');
  });

  it('replaces what stood at `from` and clears limit - 1', () => {
    const grid = new PageGrid(12, 3);
    type(grid, 0, 0, 'abcdefghijkl');
    grid.shiftRowLeft(0, 2, 8);
    expect(rowText(grid, 0)).toBe('abdefgh.ijkl');
  });
});

describe('JSON form', () => {
  it('round-trips size, cells, order, fractional rows and strikes', () => {
    const grid = new PageGrid(82, 43);
    grid.imprint(7.5, 3, ink('b'));
    grid.imprint(0.75, 0, ink('a'));
    grid.imprint(7.5, 3, { ...ink('x', 'red'), dx: 0.1 + 0.2, dy: -1 / 3 });
    grid.imprint(42, 81, ink('z', 'correction'));
    const text = JSON.stringify(grid.toJSON());
    const back = PageGrid.fromJSON(JSON.parse(text));
    expect(back.toJSON()).toEqual(grid.toJSON());
    expect(back.entries().map((e) => [e.row, e.col])).toEqual([[7.5, 3], [0.75, 0], [42, 81]]);
    expect(back.get(7.5, 3)[1]!.dx).toBe(0.1 + 0.2);
  });

  it('writes exactly the keys of the stored form, whole numbers without fraction', () => {
    const grid = new PageGrid(82, 70);
    grid.imprint(6, 10, { char: 'a', weight: 1, dx: 0.5, dy: 0, rot: -0.25, opacity: 1, color: 'black' });
    expect(JSON.stringify(grid.toJSON())).toBe(
      '{"cols":82,"rows":70,"cells":[{"row":6,"col":10,"strikes":[{"char":"a","weight":1,"dx":0.5,"dy":0,"rot":-0.25,"opacity":1,"color":"black"}]}]}',
    );
  });

  it('clone is deep and keeps the order', () => {
    const grid = new PageGrid(82, 70);
    grid.imprint(2, 2, ink('b'));
    grid.imprint(1, 1, ink('a'));
    const copy = grid.clone();
    grid.imprint(1, 1, ink('c'));
    expect(copy.entries().map((e) => e.strikes.map((s) => s.char).join(''))).toEqual(['b', 'a']);
  });
});
