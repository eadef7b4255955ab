// A record is replaced only when the file on disk is still what this program last read
// or wrote there. A file-sync program may have brought another computer's text since:
// writing over it then would lose that computer's work without a trace.

export type ReplaceDecision =
  /** The file is as this program left it (or new): write. */
  | 'write'
  /** The file already holds exactly this text: nothing to write. */
  | 'unchanged'
  /** Changed elsewhere, nothing changed here: the other text stays, as if read now. */
  | 'keep-theirs'
  /** Changed elsewhere and here: both are kept. */
  | 'conflict';

export interface ReplaceFacts {
  /** Hash of the text this program last read from the file or wrote to it, if it did. */
  seen?: string;
  /** Hash recorded for the file in the book's checksum index, if any: used when nothing was seen. */
  recorded?: string;
  /** Hash of the file's text now, or null when there is no file. */
  onDisk: string | null;
  /** Hash of the text to be written. */
  mine: string;
}

export function decideReplace({ seen, recorded, onDisk, mine }: ReplaceFacts): ReplaceDecision {
  if (onDisk === null) return 'write';
  if (onDisk === mine) return 'unchanged';
  const base = seen ?? recorded;
  // nothing known of the file: nothing to compare with, as before this rule
  if (base === undefined || onDisk === base) return 'write';
  if (seen !== undefined && mine === seen) return 'keep-theirs';
  return 'conflict';
}
