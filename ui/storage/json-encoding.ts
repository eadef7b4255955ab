// Workspace records are two-space JSON without a trailing line feed, so that a file
// read and written back unchanged stays byte for byte the same.

export function encodeRecord(value: unknown): string {
  return JSON.stringify(value, null, 2);
}

export function encodeCompact(value: unknown): string {
  return JSON.stringify(value);
}

/**
 * `encodeRecord` of the object with `key` last holding the value whose own `encodeRecord`
 * is `nested`, without parsing that text: a value nested one level down is its own
 * two-space text with every line after the first indented by two spaces more (line
 * feeds inside JSON strings are escaped, so every line feed in it is a line break).
 * `key` is a name, not a number: an object lists number-like keys first.
 */
export function encodeRecordAround(value: object, key: string, nested: string): string {
  const rest: Record<string, unknown> = { ...value };
  delete rest[key];
  const outer = encodeRecord({ ...rest, [key]: null });
  return `${outer.slice(0, outer.length - 'null\n}'.length)}${nested.replace(/\n/g, '\n  ')}\n}`;
}
