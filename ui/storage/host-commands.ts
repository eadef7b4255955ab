// The host's bridge commands and error codes: one table, read by the host's build and
// by the page, so that neither can call or decide by a name the other does not know.
import table from '../../host/bridge-table.json';

export type HostCommand = keyof typeof table.commands;
export type HostErrorCode = keyof typeof table.errorCodes;

const CODES = new Set<string>(Object.keys(table.errorCodes));

export function isHostCommand(name: string): name is HostCommand {
  return Object.hasOwn(table.commands, name);
}

/** A failure as the host reports it: its words, a code of the table, and the workspace path concerned. */
export interface HostFailure extends Error {
  code: HostErrorCode;
  path: string;
}

export function isHostFailure(error: unknown): error is HostFailure {
  return error instanceof Error && typeof (error as Partial<HostFailure>).code === 'string' && CODES.has((error as HostFailure).code);
}

/** The host's code for a failure, looked for on the error and on what caused it; null when it has none. */
export function hostErrorCode(error: unknown, depth = 0): HostErrorCode | null {
  if (isHostFailure(error)) return error.code;
  if (depth < 3 && error instanceof Error) return hostErrorCode((error as { cause?: unknown }).cause, depth + 1);
  return null;
}

/** Builds the error the bridge hands the page for a host answer {code, message, path}. */
export function hostFailure(message: string, code: string, path: string): Error {
  const error = new Error(message) as Error & { code?: string; path?: string };
  if (CODES.has(code)) {
    error.code = code;
    error.path = path;
  }
  return error;
}
