// The one error type with which storage failures reach the writer. It carries the
// path concerned and whether the writer has to pick the workspace folder again, so
// that the error overlay can offer the right way out.

export const DEFAULT_PERSIST_MESSAGE = 'Could not save or read.';

export class PersistError extends Error {
  override readonly name = 'PersistError';
  readonly path: string;
  override readonly cause: unknown;
  readonly needsFolder: boolean;

  constructor(message: string, path: string, cause: unknown, needsFolder: boolean) {
    super(message);
    this.path = path;
    this.cause = cause;
    this.needsFolder = needsFolder;
  }
}

export interface PersistErrorOptions {
  human?: string;
  needsFolder?: boolean;
}

export function persistError(path: string, cause?: unknown, options: PersistErrorOptions = {}): PersistError {
  return new PersistError(options.human || DEFAULT_PERSIST_MESSAGE, path, cause, options.needsFolder ?? false);
}

export function isPersistError(value: unknown): value is PersistError {
  return value instanceof PersistError || (value instanceof Error && value.name === 'PersistError');
}

/** The detail line shown under the message: what actually went wrong underneath. */
export function persistErrorDetail(error: PersistError): string {
  const cause = error.cause;
  if (cause instanceof Error && cause.message !== '') return cause.message;
  if (typeof cause === 'string' && cause !== '') return cause;
  return '';
}
