import type { StorageBackend } from './backend';
import { nameInPath } from './layout';
import { persistError, type PersistError } from './persist-error';
import { ShapeError, type Shape } from './record-shapes';
import { hostErrorCode } from './host-commands';

// Reading one record file: the text, the JSON, the shape. Each failure becomes a
// PersistError naming the file and saying which of the three went wrong.

export const UNREADABLE = 'could not read the file';
export const NOT_JSON = 'file is corrupt and is not valid JSON';
export const NOT_TEXT = 'file is corrupt: it is not UTF-8 text';

/**
 * What a record file reads as when its bytes are not UTF-8 text (a stray byte from a
 * disk fault or a program that saved it in another encoding): a text no JSON parser
 * takes, so that the file is set aside as damaged like any other damaged record.
 */
const NOT_TEXT_MARK = '\uFFFF';

export function recordError(path: string, failure: unknown): PersistError {
  if (failure instanceof ShapeError) return persistError(path, failure, { human: `file is corrupt: ${failure.message}` });
  return persistError(path, failure, { human: NOT_JSON });
}

export function parseRecord<T>(path: string, text: string, shape: Shape<T>): T {
  if (text === NOT_TEXT_MARK) throw persistError(path, undefined, { human: NOT_TEXT });
  let value: unknown;
  try {
    value = JSON.parse(text) as unknown;
  } catch (failure) {
    throw recordError(path, failure);
  }
  try {
    return shape(value, nameInPath(path));
  } catch (failure) {
    throw recordError(path, failure);
  }
}

export async function readText(backend: StorageBackend, path: string): Promise<string> {
  try {
    return await backend.read(path);
  } catch (failure) {
    if (hostErrorCode(failure) === 'invalid-utf8') return NOT_TEXT_MARK;
    throw persistError(path, failure, { human: UNREADABLE });
  }
}

export async function readRecord<T>(backend: StorageBackend, path: string, shape: Shape<T>): Promise<T> {
  return parseRecord(path, await readText(backend, path), shape);
}

/**
 * The most a Markdown file from outside is read of: a whole novel is a few megabytes; a
 * file far larger was put there by something else and is set aside unread.
 */
export const OUTSIDE_TEXT_LIMIT = 16 * 1024 * 1024;

/** Options for reading text that other programs write (the mirror): as far as it is text, and bounded. */
export const OUTSIDE_TEXT = { lossy: true, maxBytes: OUTSIDE_TEXT_LIMIT } as const;
/** The same, for reading it exactly: bytes that are not UTF-8 fail, so that the caller can tell. */
export const OUTSIDE_TEXT_EXACT = { maxBytes: OUTSIDE_TEXT_LIMIT } as const;

/** Failures that come from what is at the path itself (a folder, link, FIFO or huge file where a file belongs), not from the disk. */
const IN_THE_WAY = new Set(['not-regular-file', 'too-large', 'escapes', 'not-a-folder', 'invalid-path']);

export function isInTheWay(failure: unknown): boolean {
  const code = hostErrorCode(failure);
  return code !== null && IN_THE_WAY.has(code);
}

/** What a record reads as when reading it failed because it is not text (set aside as damaged), or null for other failures. */
export function damagedTextFor(failure: unknown): string | null {
  return hostErrorCode(failure) === 'invalid-utf8' ? NOT_TEXT_MARK : null;
}

/** The record, or the fallback when nothing exists at the path. */
export async function readRecordOr<T, F>(backend: StorageBackend, path: string, shape: Shape<T>, fallback: F): Promise<T | F> {
  if (!(await backend.exists(path))) return fallback;
  return readRecord(backend, path, shape);
}

/** The record when the text is a sound one of the shape, else null: for files that are started afresh when damaged. */
export function soundRecord<T>(text: string, shape: Shape<T>): T | null {
  try {
    return shape(JSON.parse(text) as unknown, 'record');
  } catch {
    return null;
  }
}

/** Whether a text is a sound record of the shape (for choosing between two copies of one file). */
export function isSoundRecord<T>(text: string, shape: Shape<T>): boolean {
  return soundRecord(text, shape) !== null;
}
