import { describe, expect, it } from 'vitest';
import { isTabKey } from './keys';

describe('isTabKey', () => {
  it.each([
    { key: 'Tab', code: 'Tab', tab: true },
    // Shift+Tab as the GTK web view may pass it on: left tab, without a name
    { key: 'Unidentified', code: 'Tab', tab: true },
    { key: 'Unidentified', code: 'F13', tab: false },
    { key: 'a', code: 'KeyA', tab: false },
  ])('key $key on $code is Tab: $tab', ({ key, code, tab }) => {
    expect(isTabKey({ key, code } as KeyboardEvent)).toBe(tab);
  });
});
