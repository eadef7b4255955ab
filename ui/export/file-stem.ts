import { cutWhole, withoutInvisibles } from '../model';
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

/** A file name without extension that every platform's save dialog accepts. */
export function sanitizeFileStem(text: string): string {
  let stem = withoutInvisibles(text.replace(FORBIDDEN, ''));
  // leading dots hide the file ("....etcpasswd"), trailing ones some systems drop
  stem = stem.replace(/\.+$/, '').trim().replace(/^[.\s]+/, '');
  if (stem === '') stem = UNTITLED;
  if (stem.length > MAX_STEM_LENGTH) stem = cutWhole(stem, MAX_STEM_LENGTH).trim();
  if (RESERVED_NAMES.has(stem.toUpperCase())) stem += '_';
  return stem;
}
