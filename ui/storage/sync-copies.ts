// File-sync programs that find one file changed on two computers keep both: the one
// they did not choose is written beside the file under a name of their own. Those names
// are told apart here, so that what they hold is found and shown instead of lying unseen.
// Only patterns that cannot be a name the program or the writer gave are recognised: a
// false match would treat a real file as a copy of another.

export type SyncProgram = 'syncthing' | 'dropbox' | 'nextcloud' | 'owncloud';

export interface SyncCopy {
  /** The name of the file this is a copy of, in the same folder. */
  original: string;
  program: SyncProgram;
  /** The computer (or account) it came from, when the name says. */
  from: string | null;
}

/** Splits off the last extension the way the sync programs do: "a.b.json" → "a.b", ".json". */
function withExtension(stem: string, extension: string | undefined): string {
  return stem + (extension ?? '');
}

interface Pattern {
  program: SyncProgram;
  pattern: RegExp;
  /** Index of the group naming the computer, if any. */
  from?: number;
}

const PATTERNS: readonly Pattern[] = [
  // notes.sync-conflict-20240501-123045-ABCDEF7.md (the device is the first 7 characters of its id)
  { program: 'syncthing', pattern: /^(.+?)\.sync-conflict-\d{8}-\d{6}-([A-Z0-9]{7})(\.[^.]+)?$/, from: 2 },
  // notes (Anna's conflicted copy 2024-05-01).md, also with "(1)" after the date when it happened twice
  { program: 'dropbox', pattern: /^(.+?) \((.+)'s conflicted copy \d{4}-\d{2}-\d{2}(?: \(\d+\))?\)(\.[^.]+)?$/, from: 2 },
  // notes (conflicted copy 2024-05-01 123045).md
  { program: 'nextcloud', pattern: /^(.+?) \(conflicted copy \d{4}-\d{2}-\d{2} \d{6}\)(\.[^.]+)?$/ },
  // notes_conflict-20240501-123045.md
  { program: 'owncloud', pattern: /^(.+?)_conflict-\d{8}-\d{6}(\.[^.]+)?$/ },
];

/** What a name is a sync program's conflict copy of, or null when it is none. */
export function syncCopyOf(name: string): SyncCopy | null {
  for (const { program, pattern, from } of PATTERNS) {
    const found = pattern.exec(name);
    if (!found) continue;
    const extension = found[found.length - 1];
    return { original: withExtension(found[1]!, extension), program, from: from === undefined ? null : found[from]! };
  }
  return null;
}
