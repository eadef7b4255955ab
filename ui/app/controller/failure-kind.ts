// What kind of storage failure an error is, for the words the writer is told. The host's
// errors (and Node's, under the test runner) carry a code and are told by it; a browser
// says it in its error's name. Causes are followed a few deep: a storage error
// wraps the host's.

export type FailureKind = 'disk-full' | 'read-only' | 'no-permission' | 'folder-gone' | 'other';

const BY_CODE: Readonly<Record<string, FailureKind>> = {
  ENOSPC: 'disk-full',
  EDQUOT: 'disk-full',
  'no-space': 'disk-full',
  EROFS: 'read-only',
  'read-only': 'read-only',
  EACCES: 'no-permission',
  EPERM: 'no-permission',
  permission: 'no-permission',
  'workspace-missing': 'folder-gone',
};

// The names a browser gives its failures, on the error or in a text that carries one. A
// host's text is not read: words in it may be a file's name, and its code says it.
const BY_TEXT: readonly [RegExp, FailureKind][] = [
  [/QuotaExceededError/i, 'disk-full'],
  [/NotAllowedError/i, 'no-permission'],
];

// the names a browser gives a folder handle whose folder was removed
const GONE_NAMES = new Set(['NotFoundError', 'NoModificationAllowedError']);

// a DOMException is not an Error in every engine
function isErrorLike(error: unknown): error is Error {
  return error instanceof Error || (typeof DOMException !== 'undefined' && error instanceof DOMException);
}

function ownKind(error: unknown): FailureKind | null {
  if (error === null || error === undefined) return null;
  const code = typeof error === 'object' ? (error as { code?: unknown }).code : undefined;
  if (typeof code === 'string' && BY_CODE[code]) return BY_CODE[code]!;
  const failure = isErrorLike(error) ? error : null;
  const text = typeof error === 'string' ? error : failure ? `${failure.name}: ${failure.message}` : '';
  if (failure && GONE_NAMES.has(failure.name)) return 'folder-gone';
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
