// The platen knob: drawn from its constants, turned by click, drag, wheel and arrow
// keys in detents of 18 degrees, and reporting every line step to its owner.
import { DEG, detentPull, turnEasing } from './knob-light';
import { KNOB_UNITS, knobMarkup, ridgeMarkup, type StubStyle } from './knob-picture';

export const DETENT_DEG = 18;
export const TURN_MS = 140;
const DRAG_THRESHOLD_PX = 3;
const WHEEL_STEP_TRAVEL = 40;
const WHEEL_PAUSE_MS = 90;

export type StepSource = 'click' | 'drag' | 'wheel' | 'key';

export interface StepReport {
  lines: number;
  source: StepSource;
}

export interface PlatenKnobOptions {
  size?: number;
  angle?: number;
  interactive?: boolean;
  hover?: false | 'up' | 'dn';
  stub?: StubStyle;
  marker?: boolean;
  tip?: string;
  onLine?: (report: StepReport) => void;
}

export interface KnobGeometry {
  W: number;
  H: number;
  cy: number;
  cxG: number;
  gripL: number;
  gripR: number;
  platenR: number;
  platenEndX: number;
  s: number;
  X0: number;
  X1: number;
  XP: number;
  RF: number;
  RFL: number;
  FLW: number;
  GW: number;
  R: number;
  RP: number;
}

export interface PlatenKnob {
  setAngle(angle: number): void;
  step(lines: number, source: StepSource): void;
  readonly angle: number;
  readonly geom: KnobGeometry;
}

export function knobGeometry(size: number): KnobGeometry {
  const s = size / 100;
  const u = KNOB_UNITS;
  return {
    W: u.BOX_W * s,
    H: u.BOX_H * s,
    cy: -u.BOX_TOP * s,
    cxG: ((u.X0 + u.X1) / 2) * s,
    gripL: u.X0 * s,
    gripR: u.X1 * s,
    platenR: u.RP * s,
    platenEndX: u.XP * s,
    s,
    X0: u.X0,
    X1: u.X1,
    XP: u.XP,
    RF: u.RF,
    RFL: u.RFL,
    FLW: u.FLW,
    GW: u.GW,
    R: u.R,
    RP: u.RP,
  };
}

function px(n: number): string {
  return `${n}px`;
}

export function createPlatenKnob(host: HTMLElement, options: PlatenKnobOptions = {}): PlatenKnob {
  const size = options.size ?? 58;
  const interactive = options.interactive ?? true;
  const marker = options.marker ?? false;
  const hover = options.hover ?? false;
  const geom = knobGeometry(size);
  // the picture's definitions are named in the whole document: each knob's names are its own
  const ids = `k${crypto.randomUUID()}`;

  host.classList.add('pk', 'platen-knob');
  host.style.width = px(geom.W);
  host.style.height = px(geom.H);
  host.innerHTML = knobMarkup({ angle: options.angle ?? 0, stub: options.stub ?? false, marker, width: geom.W, height: geom.H, ids });
  const ridges = host.querySelector<SVGGElement>('.pk-ridges')!;

  let angle = options.angle ?? 0;
  let turn: { target: number; frame: number } | null = null;

  const draw = (shown: number): void => {
    ridges.innerHTML = ridgeMarkup(shown, marker);
  };

  const setAngle = (value: number): void => {
    angle = value;
    draw(value);
  };

  const completeTurn = (): void => {
    if (!turn) return;
    cancelAnimationFrame(turn.frame);
    const target = turn.target;
    turn = null;
    setAngle(target);
  };

  const turnTo = (target: number): void => {
    completeTurn();
    const from = angle;
    const started = performance.now();
    const frame = (now: number): void => {
      if (!turn) return;
      const p = Math.min(1, Math.max(0, (now - started) / TURN_MS));
      setAngle(p >= 1 ? target : from + (target - from) * turnEasing(p));
      if (p >= 1) turn = null;
      else turn.frame = requestAnimationFrame(frame);
    };
    turn = { target, frame: requestAnimationFrame(frame) };
  };

  const step = (lines: number, source: StepSource): void => {
    const base = turn ? turn.target : angle;
    turnTo(base - lines * DETENT_DEG);
    options.onLine?.({ lines, source });
  };

  const arrows = document.createElement('div');
  arrows.className = 'pk-arrows';
  const up = document.createElement('span');
  up.className = 'pk-arrow pk-arrow--up';
  up.style.cssText = `left:${px(geom.cxG)};top:${px(geom.cy - 100 * geom.s - 8)}`;
  const down = document.createElement('span');
  down.className = 'pk-arrow pk-arrow--dn';
  down.style.cssText = `left:${px(geom.cxG)};top:${px(geom.cy + 100 * geom.s + 6)}`;
  arrows.append(up, down);
  const tip = document.createElement('span');
  tip.className = 'pk-tip';
  tip.textContent = options.tip ?? 'line \u00b7 Alt \u2014 \u00bd';
  tip.style.cssText = `left:${px(geom.cxG)};top:${px(geom.cy - 100 * geom.s - 8)}`;
  host.append(arrows, tip);
  if (hover) {
    host.classList.add('is-hover');
    host.dataset.half = hover;
  }

  if (interactive) {
    const zone = (half: 'up' | 'dn'): HTMLDivElement => {
      const element = document.createElement('div');
      element.className = `pk-zone pk-zone--${half}`;
      element.dataset.half = half;
      element.style.cssText =
        `left:${px(geom.gripL)};width:${px(geom.gripR - geom.gripL)};height:${px(100 * geom.s)};` +
        `top:${px(half === 'up' ? geom.cy - 100 * geom.s : geom.cy)}`;
      return element;
    };
    const upper = zone('up');
    const lower = zone('dn');
    host.append(upper, lower);
    host.tabIndex = 0;
    host.setAttribute('role', 'slider');
    host.setAttribute('aria-valuetext', 'platen');

    for (const element of [upper, lower]) {
      element.addEventListener('pointerenter', () => {
        host.classList.add('is-hover');
        host.dataset.half = element.dataset.half;
      });
    }
    host.addEventListener('pointerleave', () => {
      if (hover) return;
      host.classList.remove('is-hover');
      delete host.dataset.half;
    });

    let press: { pointerId: number; y: number; angle: number; detent: number; upper: boolean; alt: boolean; dragging: boolean } | null = null;

    const onDown = (event: PointerEvent, isUpper: boolean): void => {
      if (event.button !== 0) return;
      event.preventDefault();
      completeTurn();
      press = { pointerId: event.pointerId, y: event.clientY, angle, detent: Math.round(angle / DETENT_DEG), upper: isUpper, alt: event.altKey, dragging: false };
      (event.currentTarget as HTMLElement).setPointerCapture(event.pointerId);
    };
    const onMove = (event: PointerEvent): void => {
      if (!press || event.pointerId !== press.pointerId) return;
      const travel = event.clientY - press.y;
      if (!press.dragging && Math.abs(travel) <= DRAG_THRESHOLD_PX) return;
      press.dragging = true;
      const raw = press.angle - travel / (100 * geom.s) / DEG;
      const detents = raw / DETENT_DEG;
      const nearest = Math.round(detents);
      setAngle(detentPull(detents) * DETENT_DEG);
      if (nearest !== press.detent) {
        const lines = press.detent - nearest;
        press.detent = nearest;
        options.onLine?.({ lines, source: 'drag' });
      }
    };
    const onUp = (event: PointerEvent): void => {
      if (!press || event.pointerId !== press.pointerId) return;
      const done = press;
      press = null;
      if (done.dragging) {
        turnTo(Math.round(angle / DETENT_DEG) * DETENT_DEG);
      } else {
        const half = done.alt || event.altKey;
        step((half ? 0.5 : 1) * (done.upper ? 1 : -1), 'click');
      }
      host.blur();
    };
    upper.addEventListener('pointerdown', (event) => onDown(event, true));
    lower.addEventListener('pointerdown', (event) => onDown(event, false));
    for (const element of [upper, lower]) {
      element.addEventListener('pointermove', onMove);
      element.addEventListener('pointerup', onUp);
      element.addEventListener('pointercancel', (event) => {
        if (press?.pointerId === event.pointerId) press = null;
      });
    }

    let wheelTravel = 0;
    let lastWheelStep = -Infinity;
    host.addEventListener(
      'wheel',
      (event) => {
        event.preventDefault();
        const unit = event.deltaMode === WheelEvent.DOM_DELTA_LINE ? WHEEL_STEP_TRAVEL : event.deltaMode === WheelEvent.DOM_DELTA_PAGE ? 10 * WHEEL_STEP_TRAVEL : 1;
        wheelTravel += event.deltaY * unit;
        const now = event.timeStamp;
        if (wheelTravel === 0) return;
        if (Math.abs(wheelTravel) >= WHEEL_STEP_TRAVEL || now - lastWheelStep > WHEEL_PAUSE_MS) {
          const lines = (event.altKey ? 0.5 : 1) * (wheelTravel > 0 ? -1 : 1);
          wheelTravel = 0;
          lastWheelStep = now;
          step(lines, 'wheel');
        }
      },
      { passive: false },
    );

    host.addEventListener('keydown', (event) => {
      if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
      event.preventDefault();
      step((event.altKey ? 0.5 : 1) * (event.key === 'ArrowUp' ? 1 : -1), 'key');
    });
  }

  return {
    setAngle: (value: number) => {
      completeTurn();
      setAngle(value);
    },
    step,
    get angle() {
      return angle;
    },
    geom,
  };
}

/** Puts the machine's knob on its host; every non-zero step goes to the owner as a line or half line. */
export function mountPlatenKnob(host: HTMLElement, onStep: (direction: 1 | -1, half: boolean) => void): () => void {
  host.replaceChildren();
  createPlatenKnob(host, {
    size: 58,
    stub: 'fade',
    onLine: ({ lines }) => {
      if (lines === 0) return;
      onStep(lines > 0 ? 1 : -1, Math.abs(lines) === 0.5);
    },
  });
  return () => host.replaceChildren();
}
