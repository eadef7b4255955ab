// The drawn paper folder: back with its tab, two sheets peeking out, the front and a
// tie. Colours come from the card's colour class through the style sheet, so this
// drawing is the same for every folder.
import { svgNode as node } from './dom';

const BACK =
  'M5 31Q5 23 13 23H17L23 11Q25 7 30 7H90Q95 7 97 11L103 23H219Q227 23 227 31V177Q227 183 221 183H11Q5 183 5 177Z';
const FRONT = 'M2 59Q2 51 10 51H222Q230 51 230 59V179Q230 186 223 186H9Q2 186 2 179Z';

/** Typed lines on the upper sheet: short strokes of ink where text would be. */
const LINES: ReadonlyArray<readonly [number, number, number]> = [
  [30, 34, 150],
  [30, 40, 172],
  [30, 46, 96],
];

/** `gradientId` must be unique in the document: it names this folder's front shading. */
export function folderArt(gradientId: string): SVGSVGElement {
  const svg = node('svg', { viewBox: '0 0 232 186', class: 'lib-folder__art', 'aria-hidden': 'true', focusable: 'false' });
  const defs = node('defs', {});
  const gradient = node('linearGradient', { id: gradientId, x1: '0', y1: '0', x2: '0', y2: '1' });
  gradient.append(
    node('stop', { offset: '0', class: 'lib-folder__front-top' }),
    node('stop', { offset: '1', class: 'lib-folder__front-bottom' }),
  );
  defs.append(gradient);

  const back = node('path', { d: BACK, class: 'lib-folder__back' });
  const backSheet = node('rect', { x: '16', y: '17', width: '198', height: '120', rx: '1.5', class: 'lib-folder__sheet lib-folder__sheet--under', transform: 'rotate(-2.2 116 77)' });
  const topSheet = node('rect', { x: '22', y: '25', width: '194', height: '110', rx: '1.5', class: 'lib-folder__sheet', transform: 'rotate(1.1 116 80)' });
  const typed = node('g', { class: 'lib-folder__typed', transform: 'rotate(1.1 116 80)' });
  for (const [x, y, width] of LINES) typed.append(node('rect', { x: String(x), y: String(y), width: String(width), height: '1.6', rx: '0.8' }));
  const front = node('path', { d: FRONT, fill: `url(#${gradientId})`, class: 'lib-folder__front' });
  const lip = node('path', { d: 'M10 52.2H222', class: 'lib-folder__lip' });
  const crease = node('path', { d: 'M8 172H224', class: 'lib-folder__crease' });

  // The tie: a string wound round a card washer, its loose end running down over the edge.
  const tie = node('g', { class: 'lib-folder__tie' });
  tie.append(
    node('path', { d: 'M206 136C215 148 199 158 207 171S217 182 215 186', class: 'lib-folder__string' }),
    node('circle', { cx: '198', cy: '131', r: '9.5', class: 'lib-folder__washer' }),
    node('circle', { cx: '198', cy: '131', r: '6.4', class: 'lib-folder__washer-ring' }),
    node('ellipse', { cx: '198', cy: '131', rx: '12', ry: '4.6', transform: 'rotate(-28 198 131)', class: 'lib-folder__string' }),
    node('circle', { cx: '198', cy: '131', r: '2', class: 'lib-folder__rivet' }),
  );
  svg.append(defs, back, backSheet, topSheet, typed, front, lip, crease, tie);
  return svg;
}
