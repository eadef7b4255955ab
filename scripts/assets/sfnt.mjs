// A small reader for the parts of an OpenType/TrueType file that the asset build
// needs: the container format, the name table (copyright notices for the licence
// file) and TrueType glyph outlines (the wordmark is drawn from real letterforms
// so that the logo files need no installed font).

const TRUETYPE = 0x00010000;
const CFF = 0x4f54544f; // 'OTTO'

/** The outline flavour of a font file: 'truetype', 'cff' or null when it is neither. */
export function sfntFlavour(bytes) {
  if (bytes.length < 12) return null;
  const tag = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32(0);
  if (tag === TRUETYPE) return 'truetype';
  if (tag === CFF) return 'cff';
  return null;
}

/** Opens a font file held in memory; throws when the bytes are no sfnt container. */
export function openSfnt(bytes) {
  if (!sfntFlavour(bytes)) throw new Error('not an OpenType or TrueType font');
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const tables = new Map();
  const count = view.getUint16(4);
  for (let i = 0; i < count; i += 1) {
    const at = 12 + i * 16;
    const tag = String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
    tables.set(tag, { offset: view.getUint32(at + 8), length: view.getUint32(at + 12) });
  }
  return { bytes, view, tables };
}

/** The OpenType checksum of a byte range: the sum of its big-endian 32-bit words, zero-padded. */
function checksum(bytes, start, length) {
  let sum = 0;
  for (let i = 0; i < length; i += 4) {
    let word = 0;
    for (let k = 0; k < 4; k += 1) word = word * 256 + (i + k < length ? bytes[start + i + k] : 0);
    sum = (sum + word) >>> 0;
  }
  return sum;
}

// PostScript font names may hold only printable ASCII without space and without
// the delimiters [](){}<>/% — browsers' font sanitizers refuse the whole font otherwise.
const POSTSCRIPT_FORBIDDEN = new Set([...'[](){}<>/%'].map((c) => c.charCodeAt(0)));

/**
 * Returns a copy of a CFF-flavoured font whose CFF Name INDEX holds only valid
 * PostScript name characters (each offending byte becomes '-', so no offset moves),
 * with the table and file checksums brought up to date; `changed` tells whether
 * anything had to be replaced. Fonts of other flavours come back unchanged.
 */
export function withValidCffNames(bytes) {
  const copy = Buffer.from(bytes);
  if (sfntFlavour(copy) !== 'cff') return { bytes: copy, changed: false };
  const font = openSfnt(copy);
  const cff = table(font, 'CFF ');
  const headerSize = copy[cff + 2];
  const index = cff + headerSize;
  const count = font.view.getUint16(index);
  let changed = false;
  if (count > 0) {
    const offSize = copy[index + 2];
    const offset = (i) => {
      let v = 0;
      for (let k = 0; k < offSize; k += 1) v = v * 256 + copy[index + 3 + i * offSize + k];
      return v;
    };
    const dataStart = index + 3 + (count + 1) * offSize - 1;
    for (let i = dataStart + offset(0); i < dataStart + offset(count); i += 1) {
      if (copy[i] < 33 || copy[i] > 126 || POSTSCRIPT_FORBIDDEN.has(copy[i])) {
        copy[i] = 0x2d;
        changed = true;
      }
    }
  }
  if (changed) {
    const dir = font.view.getUint16(4);
    for (let i = 0; i < dir; i += 1) {
      const rec = 12 + i * 16;
      if (copy.toString('latin1', rec, rec + 4) !== 'CFF ') continue;
      copy.writeUInt32BE(checksum(copy, copy.readUInt32BE(rec + 8), copy.readUInt32BE(rec + 12)), rec + 4);
    }
    const head = table(font, 'head');
    copy.writeUInt32BE(0, head + 8);
    copy.writeUInt32BE((0xb1b0afba - checksum(copy, 0, copy.length)) >>> 0, head + 8);
  }
  return { bytes: copy, changed };
}

function table(font, tag) {
  const t = font.tables.get(tag);
  if (!t) throw new Error(`font has no '${tag}' table`);
  return t.offset;
}

/**
 * A string of the name table by its name id (0 copyright, 1 family, 4 full name…),
 * preferring the Windows Unicode record, else the Macintosh Roman one; null if absent.
 */
export function fontName(font, nameId) {
  const base = table(font, 'name');
  const { view, bytes } = font;
  const count = view.getUint16(base + 2);
  const strings = base + view.getUint16(base + 4);
  let mac = null;
  for (let i = 0; i < count; i += 1) {
    const rec = base + 6 + i * 12;
    const platform = view.getUint16(rec);
    const encoding = view.getUint16(rec + 2);
    const language = view.getUint16(rec + 4);
    const id = view.getUint16(rec + 6);
    const length = view.getUint16(rec + 8);
    const start = strings + view.getUint16(rec + 10);
    if (id !== nameId) continue;
    if (platform === 3 && (encoding === 1 || encoding === 10) && language === 0x409) {
      let s = '';
      for (let k = 0; k + 1 < length; k += 2) s += String.fromCharCode(view.getUint16(start + k));
      return s;
    }
    if (platform === 1 && encoding === 0 && mac === null) {
      // Mac Roman agrees with Latin-1 on everything a copyright line holds except ©.
      mac = Array.from(bytes.subarray(start, start + length), (b) => (b === 0xa9 ? '©' : String.fromCharCode(b))).join('');
    }
  }
  return mac;
}

/** Units per em from the head table. */
export function unitsPerEm(font) {
  return font.view.getUint16(table(font, 'head') + 18);
}

/** The glyph index of a character through the format-4 Unicode cmap subtable (0 if unmapped). */
export function glyphIndex(font, char) {
  const code = char.codePointAt(0) ?? 0;
  const base = table(font, 'cmap');
  const { view } = font;
  const count = view.getUint16(base + 2);
  for (let i = 0; i < count; i += 1) {
    const rec = base + 4 + i * 8;
    const platform = view.getUint16(rec);
    const encoding = view.getUint16(rec + 2);
    const sub = base + view.getUint32(rec + 4);
    if (!((platform === 3 && encoding === 1) || platform === 0) || view.getUint16(sub) !== 4) continue;
    const segs = view.getUint16(sub + 6) / 2;
    const ends = sub + 14;
    const starts = ends + segs * 2 + 2;
    const deltas = starts + segs * 2;
    const rangeOffsets = deltas + segs * 2;
    for (let s = 0; s < segs; s += 1) {
      const end = view.getUint16(ends + s * 2);
      if (code > end) continue;
      const start = view.getUint16(starts + s * 2);
      if (code < start) return 0;
      const delta = view.getInt16(deltas + s * 2);
      const ro = view.getUint16(rangeOffsets + s * 2);
      if (ro === 0) return (code + delta) & 0xffff;
      const g = view.getUint16(rangeOffsets + s * 2 + ro + (code - start) * 2);
      return g === 0 ? 0 : (g + delta) & 0xffff;
    }
    return 0;
  }
  return 0;
}

/** Advance width of a glyph in font units. */
export function advanceWidth(font, glyph) {
  const { view } = font;
  const metrics = view.getUint16(table(font, 'hhea') + 34);
  const hmtx = table(font, 'hmtx');
  return view.getUint16(hmtx + Math.min(glyph, metrics - 1) * 4);
}

function glyphRange(font, glyph) {
  const { view } = font;
  const longOffsets = view.getInt16(table(font, 'head') + 50) === 1;
  const loca = table(font, 'loca');
  const at = (i) => (longOffsets ? view.getUint32(loca + i * 4) : view.getUint16(loca + i * 2) * 2);
  const start = at(glyph);
  return { start: table(font, 'glyf') + start, length: at(glyph + 1) - start };
}

/**
 * The contours of a TrueType glyph in font units (y up), each a list of points
 * { x, y, on }; composite glyphs are flattened with their offsets and scales.
 */
export function glyphContours(font, glyph) {
  const { view } = font;
  const { start, length } = glyphRange(font, glyph);
  if (length === 0) return [];
  const contourCount = view.getInt16(start);
  if (contourCount < 0) return compositeContours(font, start + 10);
  const ends = [];
  for (let i = 0; i < contourCount; i += 1) ends.push(view.getUint16(start + 10 + i * 2));
  const pointCount = ends.length ? ends[ends.length - 1] + 1 : 0;
  let at = start + 10 + contourCount * 2;
  at += 2 + view.getUint16(at); // skip the instructions
  const flags = [];
  while (flags.length < pointCount) {
    const f = view.getUint8(at++);
    flags.push(f);
    if (f & 8) {
      const repeat = view.getUint8(at++);
      for (let r = 0; r < repeat; r += 1) flags.push(f);
    }
  }
  const xs = [];
  let x = 0;
  for (const f of flags) {
    if (f & 2) {
      const d = view.getUint8(at++);
      x += f & 16 ? d : -d;
    } else if (!(f & 16)) {
      x += view.getInt16(at);
      at += 2;
    }
    xs.push(x);
  }
  const ys = [];
  let y = 0;
  for (const f of flags) {
    if (f & 4) {
      const d = view.getUint8(at++);
      y += f & 32 ? d : -d;
    } else if (!(f & 32)) {
      y += view.getInt16(at);
      at += 2;
    }
    ys.push(y);
  }
  const contours = [];
  let first = 0;
  for (const end of ends) {
    const pts = [];
    for (let i = first; i <= end; i += 1) pts.push({ x: xs[i], y: ys[i], on: (flags[i] & 1) === 1 });
    contours.push(pts);
    first = end + 1;
  }
  return contours;
}

function compositeContours(font, at) {
  const { view } = font;
  const out = [];
  for (;;) {
    const flags = view.getUint16(at);
    const component = view.getUint16(at + 2);
    at += 4;
    let dx;
    let dy;
    if (flags & 1) {
      dx = view.getInt16(at);
      dy = view.getInt16(at + 2);
      at += 4;
    } else {
      dx = view.getInt8(at);
      dy = view.getInt8(at + 1);
      at += 2;
    }
    let a = 1;
    let b = 0;
    let c = 0;
    let d = 1;
    const f2dot14 = (o) => view.getInt16(o) / 16384;
    if (flags & 8) {
      a = d = f2dot14(at);
      at += 2;
    } else if (flags & 0x40) {
      a = f2dot14(at);
      d = f2dot14(at + 2);
      at += 4;
    } else if (flags & 0x80) {
      a = f2dot14(at);
      b = f2dot14(at + 2);
      c = f2dot14(at + 4);
      d = f2dot14(at + 6);
      at += 8;
    }
    // Only offsets given as x/y values occur in the fonts we read; point matching is not needed.
    for (const contour of glyphContours(font, component)) {
      out.push(contour.map((p) => ({ x: a * p.x + c * p.y + dx, y: b * p.x + d * p.y + dy, on: p.on })));
    }
    if (!(flags & 0x20)) break;
  }
  return out;
}

/**
 * SVG path data for contours, placed with their origin at (ox, oy) and scaled by
 * `scale` (y flipped: SVG's y runs down). Quadratic segments stay quadratic.
 */
export function contoursToPath(contours, scale, ox, oy) {
  const fmt = (v) => String(Math.round(v * 100) / 100);
  const px = (p) => `${fmt(ox + p.x * scale)} ${fmt(oy - p.y * scale)}`;
  const parts = [];
  for (const contour of contours) {
    if (contour.length === 0) continue;
    // Start on an on-curve point; a contour of only off-curve points starts at the midpoint of its first two.
    const startIndex = contour.findIndex((p) => p.on);
    let pts;
    let start;
    if (startIndex < 0) {
      start = { x: (contour[0].x + contour[1].x) / 2, y: (contour[0].y + contour[1].y) / 2, on: true };
      pts = [...contour.slice(1), contour[0], start];
    } else {
      start = contour[startIndex];
      pts = [...contour.slice(startIndex + 1), ...contour.slice(0, startIndex), start];
    }
    let d = `M${px(start)}`;
    let control = null;
    for (const p of pts) {
      if (p.on) {
        d += control ? `Q${px(control)} ${px(p)}` : `L${px(p)}`;
        control = null;
      } else if (control) {
        const mid = { x: (control.x + p.x) / 2, y: (control.y + p.y) / 2 };
        d += `Q${px(control)} ${px(mid)}`;
        control = p;
      } else {
        control = p;
      }
    }
    parts.push(`${d}Z`);
  }
  return parts.join('');
}
