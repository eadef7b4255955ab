import { UNTITLED } from './document';

export const MAX_STEM_LENGTH = 80;

const RESERVED_NAMES = new Set([
  'CON',
  'PRN',
  'AUX',
  'NUL',
  ...Array.from({ length: 9 }, (_, i) => `COM${i + 1}`),
  ...Array.from({ length: 9 }, (_, i) => `LPT${i + 1}`),
]);

// Characters no common file system accepts in a name, and the C0 controls.
const FORBIDDEN = /[<>:"/\\|?*\u0000-\u001f]/g;

/** A cut inside a surrogate pair would leave half a character that no file system takes. */
function cutAt(text: string, length: number): string {
  if (text.length <= length) return text;
  const last = text.charCodeAt(length - 1);
  return text.slice(0, last >= 0xd800 && last <= 0xdbff ? length - 1 : length);
}

/** A file name without extension that every platform's save dialog accepts. */
export function sanitizeFileStem(text: string): string {
  let stem = text.replace(FORBIDDEN, '');
  stem = stem.replace(/\.+$/, '').trim();
  if (stem === '') stem = UNTITLED;
  if (stem.length > MAX_STEM_LENGTH) stem = cutAt(stem, MAX_STEM_LENGTH).trim();
  if (RESERVED_NAMES.has(stem.toUpperCase())) stem += '_';
  return stem;
}
