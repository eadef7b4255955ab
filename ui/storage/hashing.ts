const encoder = new TextEncoder();

/** SHA-256 of the text's UTF-8 bytes as 64 lowercase hexadecimal digits. */
export async function contentHash(text: string): Promise<string> {
  const digest = await globalThis.crypto.subtle.digest('SHA-256', encoder.encode(text));
  let hex = '';
  for (const byte of new Uint8Array(digest)) hex += byte.toString(16).padStart(2, '0');
  return hex;
}

export async function shortHash(text: string): Promise<string> {
  return (await contentHash(text)).slice(0, 16);
}
