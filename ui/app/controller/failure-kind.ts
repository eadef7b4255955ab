// What kind of storage failure an error is, for the words the writer is told. Today the
// host and the browser say it in their error texts; an error that carries a code (`code`,
// as the host's errors will) is told by its code first. Causes are followed a few deep: a
// storage error wraps the host's.

export type FailureKind = 'disk-full' | 'read-only' | 'no-permission' | 'folder-gone' | 'other';

const BY_CODE: Readonly<Record<string, FailureKind>> = {
  ENOSPC: 'disk-full',
  EDQUOT: 'disk-full',
  'no-space': 'disk-full',
  EROFS: 'read-only',
  'read-only': 'read-only',
  EACCES: 'no-permission',
  EPERM: 'no-permission',
  'permission-denied': 'no-permission',
  'workspace-missing': 'folder-gone',
};

// The texts as the host passes on the system's (with the system's error numbers), and the
// names the browser gives its failures.
const BY_TEXT: readonly [RegExp, FailureKind][] = [
  [/No space left on device|os error 28\b|QuotaExceededError|disk quota exceeded/i, 'disk-full'],
  [/Read-only file system|os error 30\b/i, 'read-only'],
  [/Permission denied|os error 13\b|Operation not permitted|os error 1\b|NotAllowedError/i, 'no-permission'],
  [/workspace folder not found/i, 'folder-gone'],
];

// the names a browser gives a folder handle whose folder was removed
const GONE_NAMES = new Set(['NotFoundError', 'NoModificationAllowedError']);

function ownKind(error: unknown): FailureKind | null {
  if (error === null || error === undefined) return null;
  const code = typeof error === 'object' ? (error as { code?: unknown }).code : undefined;
  if (typeof code === 'string' && BY_CODE[code]) return BY_CODE[code]!;
  const text = typeof error === 'string' ? error : error instanceof Error ? `${error.name}: ${error.message}` : '';
  if (error instanceof Error && GONE_NAMES.has(error.name)) return 'folder-gone';
  return BY_TEXT.find(([pattern]) => pattern.test(text))?.[1] ?? null;
}

export function failureKind(error: unknown): FailureKind {
  let current: unknown = error;
  for (let depth = 0; depth < 4 && current !== null && current !== undefined; depth++) {
    const kind = ownKind(current);
    if (kind) return kind;
    current = typeof current === 'object' ? (current as { cause?: unknown }).cause : undefined;
  }
  return 'other';
}
