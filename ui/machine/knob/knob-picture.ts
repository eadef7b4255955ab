// The knob as SVG markup, generated from its constants: rubber end of the platen,
// chrome collar and flange, and the knurled grip. Only the ridges change with the
// angle, so they are a separate group that is redrawn on every frame of a turn.
import { chamferStops, ridgeBands } from './knob-light';

export const KNOB_UNITS = {
  R: 100,
  RP: 78,
  XP: 64,
  RF: 36,
  RFL: 44,
  FLW: 9,
  X0: 94,
  GW: 70,
  X1: 164,
  CHAMFER: 7,
  BOX_W: 170,
  BOX_TOP: -116,
  BOX_H: 232,
} as const;

export type StubStyle = boolean | 'fade';

const f = (n: number): string => String(Math.round(n * 1000) / 1000);

function stops(list: [number, string][], opacity?: number[]): string {
  return list
    .map(([offset, color], i) => `<stop offset="${offset}" stop-color="${color}"${opacity ? ` stop-opacity="${opacity[i]}"` : ''}/>`)
    .join('');
}

function vertical(id: string, body: string, userSpace = false): string {
  const coords = userSpace ? 'gradientUnits="userSpaceOnUse" x1="0" y1="-100" x2="0" y2="100"' : 'x1="0" y1="0" x2="0" y2="1"';
  return `<linearGradient id="${id}" ${coords}>${body}</linearGradient>`;
}

export function ridgeMarkup(angle: number, marker: boolean): string {
  const { bands, marker: bar } = ridgeBands(angle);
  let out = '';
  for (const band of bands) out += `<rect x="101" width="56" y="${f(band.y)}" height="${f(band.height)}" fill="${band.fill}"/>`;
  if (marker && bar) {
    out += `<rect x="109" width="40" y="${f(bar.y - bar.height / 2)}" height="${f(bar.height)}" rx="${f(bar.height / 2)}" fill="rgb(236 226 205)" fill-opacity="0.78"/>`;
  }
  return out;
}

/** The whole picture; `ids` suffixes every definition so that several knobs can share a document. */
export function knobMarkup(options: { angle: number; stub: StubStyle; marker: boolean; width: number; height: number; ids: string }): string {
  const id = (name: string): string => `${name}-${options.ids}`;
  const url = (name: string): string => `url(#${id(name)})`;
  const chamL = chamferStops(0.75).map((s) => [s.offset, s.color] as [number, string]);
  const chamR = chamferStops(0.85).map((s) => [s.offset, s.color] as [number, string]);
  const defs =
    vertical(id('pk-rub'), stops([[0, '#0E0D0C'], [0.1, '#37332E'], [0.2, '#1E1C19'], [0.55, '#100F0E'], [0.86, '#080707'], [1, '#040404']])) +
    vertical(id('pk-chrome'), stops([[0, '#34322E'], [0.1, '#D3CCBE'], [0.2, '#8A8377'], [0.4, '#3E3B35'], [0.55, '#1C1B19'], [0.72, '#4A4640'], [0.8, '#5E5A52'], [0.9, '#2B2926'], [1, '#141312']])) +
    vertical(id('pk-chrome2'), stops([[0, '#2A2825'], [0.08, '#E3DCCF'], [0.16, '#9A9387'], [0.38, '#46423B'], [0.52, '#1E1C1A'], [0.7, '#55514A'], [0.82, '#6A655C'], [0.92, '#2B2926'], [1, '#121110']])) +
    `<linearGradient id="${id('pk-sideL')}" x1="0" y1="0" x2="1" y2="0">${stops([[0, '#000'], [1, '#000']], [0.55, 0])}</linearGradient>` +
    `<linearGradient id="${id('pk-sideR')}" x1="0" y1="0" x2="1" y2="0">${stops([[0, '#000'], [1, '#000']], [0, 0.5])}</linearGradient>` +
    vertical(id('pk-streak'), stops([[0, 'rgb(255 238 208)'], [0.2, 'rgb(255 238 208)'], [0.32, 'rgb(255 238 208)'], [1, 'rgb(255 238 208)']], [0, 0.06, 0.02, 0])) +
    vertical(id('pk-chamL'), stops(chamL), true) +
    vertical(id('pk-chamR'), stops(chamR), true) +
    `<clipPath id="${id('pk-grip')}"><rect x="94" y="-100" width="70" height="200" rx="6" ry="10"/></clipPath>` +
    (options.stub === 'fade'
      ? `<linearGradient id="${id('pk-fade')}" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="48.75" y2="0"><stop offset="0" stop-color="#fff" stop-opacity="0"/><stop offset="1" stop-color="#fff" stop-opacity="1"/></linearGradient>` +
        `<mask id="${id('pk-fademask')}" maskUnits="userSpaceOnUse" x="0" y="-116" width="170" height="232"><rect x="0" y="-116" width="170" height="232" fill="${url('pk-fade')}"/></mask>`
      : '');

  const rubberFrom = options.stub === false ? 62 : 0;
  const rubberMask = options.stub === 'fade' ? ` mask="${url('pk-fademask')}"` : '';
  const rubber =
    `<g${rubberMask}>` +
    `<rect x="${rubberFrom}" y="-78" width="${64 - rubberFrom}" height="156" fill="${url('pk-rub')}"/>` +
    `<rect x="61" y="-78" width="3" height="156" fill="${url('pk-rub')}" opacity="0.9"/>` +
    `<rect x="62.8" y="-75" width="1.2" height="150" fill="#000" opacity="0.55"/>` +
    `</g>`;
  const collar =
    `<rect x="64" y="-36" width="21" height="72" fill="${url('pk-chrome')}"/>` +
    `<rect x="64" y="-36" width="6" height="72" fill="${url('pk-sideL')}"/>`;
  const flange =
    `<rect x="85" y="-44" width="9" height="88" rx="1.5" fill="${url('pk-chrome2')}"/>` +
    `<rect x="85" y="-44" width="1" height="88" fill="#000" opacity="0.45"/>` +
    `<rect x="80" y="-44" width="14" height="88" fill="${url('pk-sideR')}" opacity="0.6"/>`;
  const grip =
    `<g clip-path="${url('pk-grip')}">` +
    `<rect x="94" y="-100" width="70" height="200" fill="#0A0908"/>` +
    `<rect x="94" y="-100" width="7" height="200" fill="${url('pk-chamL')}"/>` +
    `<rect x="157" y="-100" width="7" height="200" fill="${url('pk-chamR')}"/>` +
    `<g class="pk-ridges">${ridgeMarkup(options.angle, options.marker)}</g>` +
    `<rect x="94" y="-100" width="70" height="200" fill="${url('pk-streak')}"/>` +
    `<rect x="94" y="-100" width="70" height="200" fill="${url('pk-sideL')}" opacity="0.35"/>` +
    `<rect x="154" y="-100" width="10" height="200" fill="${url('pk-sideR')}" opacity="0.55"/>` +
    `</g>`;
  return (
    `<svg class="pk-picture" xmlns="http://www.w3.org/2000/svg" width="${f(options.width)}" height="${f(options.height)}" ` +
    `viewBox="0 ${KNOB_UNITS.BOX_TOP} ${KNOB_UNITS.BOX_W} ${KNOB_UNITS.BOX_H}" aria-hidden="true">` +
    `<defs>${defs}</defs>${rubber}${collar}${flange}${grip}</svg>`
  );
}
