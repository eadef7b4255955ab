import { describe, expect, it } from 'vitest';
import { safeFolderName, uniqueFolderName } from './index';

describe('safeFolderName', () => {
  const seventy = 'word '.repeat(14);
  it.each([
    ['', 'Untitled'],
    ['   ', 'Untitled'],
    ['  Notes  ', 'Notes'],
    ['a/b:c', 'a_b_c'],
    ['<>:"/\\|?*', '_________'],
    [seventy, seventy.slice(0, 60)],
    ['x'.repeat(59) + ' tail', 'x'.repeat(59) + ' '],
    ['x'.repeat(59) + '\u{1F58B} pen', 'x'.repeat(59)],
    ['x'.repeat(58) + '\u{1F58B} pen', 'x'.repeat(58) + '\u{1F58B}'],
    ['.', '_'],
    ['..', '__'],
    ['...', '___'],
    ['.hidden', '.hidden'],
    ['Рукопись', 'Рукопись'],
    ['line\nfeed and bell\u0007', 'linefeed and bell'],
    ['rtl\u202Eevil\u007f\u0085', 'rtlevil'],
  ])('%j gives %j', (title, expected) => {
    expect(safeFolderName(title)).toBe(expected);
  });
});

describe('uniqueFolderName', () => {
  it.each([
    ['X', [], 'X'],
    ['X', ['X', 'X 2'], 'X 3'],
    ['X', ['X', 'X 3'], 'X 2'],
    ['X', ['X 3', 'X', 'X 2'], 'X 4'],
    ['x', ['X'], 'x'],
    ['a/b', ['a_b'], 'a_b 2'],
    ['', ['Untitled'], 'Untitled 2'],
    ['library.json', [], 'library.json 2'],
    ['Library.JSON', [], 'Library.JSON 2'],
    ['_Архив', [], '_Архив 2'],
  ])('%j among %j gives %j', (title, existing, expected) => {
    expect(uniqueFolderName(title, existing)).toBe(expected);
  });
});
