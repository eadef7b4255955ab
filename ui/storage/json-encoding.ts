// Workspace records are two-space JSON without a trailing line feed, so that a file
// read and written back unchanged stays byte for byte the same.

export function encodeRecord(value: unknown): string {
  return JSON.stringify(value, null, 2);
}

export function encodeCompact(value: unknown): string {
  return JSON.stringify(value);
}
