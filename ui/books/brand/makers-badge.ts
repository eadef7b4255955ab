// The maker's badge: a small pill-shaped credit that leads to the product's website.
// It is drawn in the colour of the text around it, so one badge serves the dark desk
// and the paper boxes alike.

export const WEBSITE = 'https://folioloom.app/';

/** The credit the badge carries. */
export const MAKERS_CREDIT = { lead: 'made by', name: 'folioloom' } as const;

const SVG = 'http://www.w3.org/2000/svg';

/** The product's mark in outline: a sheet standing in the machine, a typed line on it. */
function sheetMark(): SVGSVGElement {
  const svg = document.createElementNS(SVG, 'svg');
  svg.setAttribute('viewBox', '0 0 16 16');
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('class', 'makers-badge__mark');
  const shape = (tag: string, attributes: Record<string, string>) => {
    const element = document.createElementNS(SVG, tag);
    for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
    svg.append(element);
  };
  shape('path', { d: 'M4.6 11.2V2.6a.8.8 0 0 1 .8-.8h5.2a.8.8 0 0 1 .8.8v8.6', fill: 'none', stroke: 'currentColor', 'stroke-width': '1.1' });
  shape('path', { d: 'M6.4 5h3.2M6.4 7.2h2.2', fill: 'none', stroke: 'currentColor', 'stroke-width': '0.9', 'stroke-linecap': 'round' });
  shape('rect', { x: '1.6', y: '10.4', width: '12.8', height: '3.6', rx: '1.8', fill: 'none', stroke: 'currentColor', 'stroke-width': '1.1' });
  return svg;
}

export function makersBadge(heightPx: number, openWebsite: () => void): HTMLElement {
  const badge = document.createElement('button');
  badge.type = 'button';
  badge.className = 'makers-badge';
  badge.style.setProperty('--badge-h', `${heightPx}px`);
  badge.title = WEBSITE.replace(/^https:\/\/|\/$/g, '');
  // named by the words it shows, as a voice-controlled pointer finds it; its title says where it leads
  const lead = document.createElement('span');
  lead.className = 'makers-badge__lead';
  lead.textContent = MAKERS_CREDIT.lead;
  const name = document.createElement('span');
  name.className = 'makers-badge__name';
  name.textContent = MAKERS_CREDIT.name;
  badge.append(sheetMark(), lead, ' ', name);
  badge.addEventListener('click', () => openWebsite());
  return badge;
}
