// The typewriter seen from the typist's seat, as one element tree: the desk and its lamp
// light behind, the zoomable desk layer with platen, paper and the parts that stand in
// front of the paper. MachineView finds every part again by its class.

function part(className: string, attributes: Record<string, string> = {}): HTMLDivElement {
  const element = document.createElement('div');
  element.className = className;
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
  return element;
}

export function buildMachineScene(): HTMLDivElement {
  const root = part('machine-root');

  const paper = part('paper', { 'aria-label': 'paper', role: 'img' });
  paper.append(part('paper-curve'), part('paper-under'), part('paper-ink', { 'aria-hidden': 'true' }), part('paper-glyphs'), part('page-end-mark'));

  const scale = part('field-scale');
  scale.append(
    part('field-scale__zone'),
    part('field-scale__ticks'),
    part('field-scale__stop field-scale__stop--l'),
    part('field-scale__stop field-scale__stop--r'),
  );

  const holder = part('type-holder');
  holder.append(part('type-holder__risk'), part('type-holder__l'), part('type-holder__r'));

  const callout = part('bell-callout', { 'aria-live': 'polite' });
  callout.hidden = true;

  const desk = part('desk');
  desk.append(
    part('machine-platen'),
    paper,
    scale,
    holder,
    callout,
    part('print-point'),
    part('platen-knob', { 'aria-label': 'platen' }),
  );
  root.append(part('desk-bg'), desk);
  return root;
}
