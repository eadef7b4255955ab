import { describe, expect, it } from 'vitest';
import { isSaveShortcut } from './shortcut';

describe('the save shortcut', () => {
  it.each([
    ['Ctrl+S elsewhere', { key: 's', ctrlKey: true, metaKey: false }, 'Linux x86_64', true],
    ['Ctrl+Shift+S elsewhere', { key: 'S', ctrlKey: true, metaKey: false }, 'Win32', true],
    ['Cmd+S elsewhere', { key: 's', ctrlKey: false, metaKey: true }, 'Linux x86_64', false],
    ['Ctrl+Cmd+S elsewhere', { key: 's', ctrlKey: true, metaKey: true }, 'Linux x86_64', false],
    ['Cmd+S on a Mac', { key: 's', ctrlKey: false, metaKey: true }, 'MacIntel', true],
    ['Ctrl+S on a Mac', { key: 's', ctrlKey: true, metaKey: false }, 'MacIntel', false],
    ['a plain s', { key: 's', ctrlKey: false, metaKey: false }, 'Linux x86_64', false],
    ['Ctrl+D', { key: 'd', ctrlKey: true, metaKey: false }, 'Linux x86_64', false],
  ])('%s', (_case, event, platform, expected) => {
    expect(isSaveShortcut(event, platform)).toBe(expected);
  });
});
