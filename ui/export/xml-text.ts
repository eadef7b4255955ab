// Text bound for an XML file (XHTML, WordprocessingML). XML 1.0 has no way to write the
// C0 controls other than tab, line feed and carriage return, nor U+FFFE, U+FFFF or half
// a surrogate pair; a file holding one is refused whole by every reader, so they are
// dropped rather than let through into a broken file.

const NOT_XML = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\ufffe\uffff]|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

/** Whether a text may hold one of them: most text has no control character and no surrogate at all. */
const SUSPECT = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\ud800-\udfff\ufffe\uffff]/;

export function xmlSafeText(text: string): string {
  return SUSPECT.test(text) ? text.replace(NOT_XML, '') : text;
}

/** Text as XML character data or a double-quoted attribute value; the apostrophe stays as it is. */
export function escapeXml(text: string): string {
  return xmlSafeText(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}
