// Characters that at least one of the supported file systems refuses in a name.
const FORBIDDEN_IN_NAMES = /[<>:"/\\|?*]/g;
const MAX_FOLDER_NAME_LENGTH = 60;

// Controls (C0, DEL, C1) and the marks that turn the direction of text around (a name
// shown as "rtl\u202Eexe.docx" reads "...xcod.exe" on screen) have no place in a file name.
const INVISIBLE_IN_NAMES = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;

// Names the workspace root keeps for itself: a book folder by one of them would collide.
const RESERVED_AT_ROOT = ['library.json', '_Архив', '.folioloom-lock.json'];

/** The text without controls and direction marks. */
export function withoutInvisibles(text: string): string {
  return text.replace(INVISIBLE_IN_NAMES, '');
}

/**
 * The text cut to at most `length` UTF-16 units, never through a character: a cut
 * through a surrogate pair would leave half an emoji, which no file system can store.
 */
export function cutWhole(text: string, length: number): string {
  if (text.length <= length) return text;
  const cut = text.slice(0, length);
  return /[\uD800-\uDBFF]$/.test(cut) ? cut.slice(0, -1) : cut;
}

export function safeFolderName(title: string): string {
  const base = withoutInvisibles(title).trim() || 'Untitled';
  const name = cutWhole(base.replace(FORBIDDEN_IN_NAMES, '_'), MAX_FOLDER_NAME_LENGTH);
  // "." would put the book's files into the workspace root and ".." outside it;
  // neither can be a book's own folder.
  return /^\.+$/.test(name) ? name.replace(/\./g, '_') : name;
}

export function uniqueFolderName(title: string, existingNames: readonly string[]): string {
  const base = safeFolderName(title);
  const existing = new Set(existingNames);
  // a file system that folds case takes "Library.json" for the index too
  const taken = (name: string) => existing.has(name) || RESERVED_AT_ROOT.some((reserved) => reserved.toLowerCase() === name.toLowerCase());
  if (!taken(base)) return base;
  let n = 2;
  while (taken(`${base} ${n}`)) n += 1;
  return `${base} ${n}`;
}
