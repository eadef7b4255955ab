// Characters that at least one of the supported file systems refuses in a name.
const FORBIDDEN_IN_NAMES = /[<>:"/\\|?*]/g;
const MAX_FOLDER_NAME_LENGTH = 60;

export function safeFolderName(title: string): string {
  const base = title.trim() || 'Untitled';
  const cut = base.replace(FORBIDDEN_IN_NAMES, '_').slice(0, MAX_FOLDER_NAME_LENGTH);
  // A cut through a surrogate pair would leave half a character, which no file
  // system can store; the whole character goes instead.
  const name = /[\uD800-\uDBFF]$/.test(cut) ? cut.slice(0, -1) : cut;
  // "." would put the book's files into the workspace root and ".." outside it;
  // neither can be a book's own folder.
  return /^\.+$/.test(name) ? name.replace(/\./g, '_') : name;
}

export function uniqueFolderName(title: string, existingNames: readonly string[]): string {
  const base = safeFolderName(title);
  const taken = new Set(existingNames);
  if (!taken.has(base)) return base;
  let n = 2;
  while (taken.has(`${base} ${n}`)) n += 1;
  return `${base} ${n}`;
}
