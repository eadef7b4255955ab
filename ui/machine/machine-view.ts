// The renderer of the typewriter screen. The print point stays fixed on the screen and
// the paper, platen, scale and knob move under it, as the carriage of a real machine
// does. Every operation takes the engine as the state to show; the view keeps only the
// running motions and the geometry of the last measurement.
import { chromeStateFor, BELL_COLUMNS, type CarriagePosition } from './chrome-state';
import { fillTickStrip, SCALE_INSET_PX } from './field-scale';
import {
  CHAR_WIDTH_FLOOR_PX,
  FALLBACK_CHAR_WIDTH_PX,
  LINE_HEIGHT_PX,
  PAGE_COLUMNS,
  PRINT_LINE_OFFSET_PX,
  carriageOverhangFor,
  pageRowsFor,
  type GlyphMetrics,
  paperTarget,
  printPointFor,
} from './geometry';
import type { Strike, TypewriterEngine } from '../core';
import { DEFAULT_GLYPH_METRICS, makeGlyphBox, makeMeasureProbe, makeRowStrip } from './glyph';
import { InkCanvas } from './ink-canvas';

/** What the view reads of the engine. */
export type ShownMachine = CarriagePosition & Pick<TypewriterEngine, 'row' | 'sheet' | 'isLoose'>;

interface Point {
  x: number;
  y: number;
}

const MEASURE_PROBES = ['M', '\u041c', 'W', '\u0428', 'i'];
const PLATEN_RADIUS_PX = 45;
const KNOB_OVERLAP_PX = 37;
const KNOB_AXIS_FROM_TOP_PX = 67;

export const CARRIAGE_STEP = { duration: 55, easing: 'cubic-bezier(0.2, 0.7, 0.3, 1)' } as const;
export const LINE_MOVE = { duration: 140, easing: 'ease-out' } as const;
export const RETURN_SLIDE = { duration: 280, easing: 'cubic-bezier(0.22, 0.61, 0.36, 1)' } as const;

function find<T extends HTMLElement = HTMLElement>(root: HTMLElement, className: string): T {
  const element = root.querySelector<T>(`.${className}`);
  if (!element) throw new Error(`the machine scene has no .${className}`);
  return element;
}

function translate(p: Point): string {
  return `translate(${p.x}px, ${p.y}px)`;
}

export class MachineView {
  charWidth = FALLBACK_CHAR_WIDTH_PX;
  lineHeight = LINE_HEIGHT_PX;
  pageRows = pageRowsFor(FALLBACK_CHAR_WIDTH_PX, LINE_HEIGHT_PX);
  /** Where the paper face puts a character in its cell; read with the char width. */
  glyphBaseline: number = DEFAULT_GLYPH_METRICS.baseline;
  glyphAdvance: number = DEFAULT_GLYPH_METRICS.advance;

  readonly root: HTMLElement;
  readonly paper: HTMLElement;
  readonly glyphs: HTMLElement;
  readonly endMark: HTMLElement;
  readonly printPoint: HTMLElement;
  readonly under: HTMLElement;
  readonly curve: HTMLElement;
  readonly scale: HTMLElement;
  readonly holder: HTMLElement;
  readonly platen: HTMLElement;
  readonly knob: HTMLElement;
  readonly bellHint: HTMLElement;
  readonly desk: HTMLElement;

  /** The running paper motion, or null when the paper rests. */
  anim: Animation | null = null;
  carriageAnims: Animation[] = [];

  private readonly ink: InkCanvas;
  private readonly zone: HTMLElement;
  private readonly ticks: HTMLElement;
  private readonly stopLeft: HTMLElement;
  private readonly stopRight: HTMLElement;
  private rest: Point | null = null;
  private motion: { anim: Animation; from: Point; to: Point } | null = null;
  /** The inline style values this view last wrote, per part: the scene's parts are styled by
   * nobody else, so a key press can skip an unchanged value without asking the DOM. */
  private readonly written = new WeakMap<HTMLElement, Map<string, string>>();

  constructor(root: HTMLElement) {
    this.root = root;
    this.desk = find(root, 'desk');
    this.paper = find(root, 'paper');
    this.glyphs = find(root, 'paper-glyphs');
    this.endMark = find(root, 'page-end-mark');
    this.printPoint = find(root, 'print-point');
    this.under = find(root, 'paper-under');
    this.curve = find(root, 'paper-curve');
    this.scale = find(root, 'field-scale');
    this.holder = find(root, 'type-holder');
    this.platen = find(root, 'machine-platen');
    this.knob = find(root, 'platen-knob');
    this.bellHint = find(root, 'bell-callout');
    this.ink = new InkCanvas(find(root, 'paper-ink'));
    this.takePaperFace();
    this.zone = find(root, 'field-scale__zone');
    this.ticks = find(root, 'field-scale__ticks');
    this.stopLeft = find(root, 'field-scale__stop--l');
    this.stopRight = find(root, 'field-scale__stop--r');
  }

  // ---- page geometry and glyphs ----

  async measure(): Promise<void> {
    await document.fonts.ready;
    let widest = 0;
    let face: { baseline: number; advance: number } | null = null;
    for (const char of MEASURE_PROBES) {
      const { probe, read } = makeMeasureProbe(char);
      this.glyphs.append(probe);
      const measured = read();
      if (face === null) this.ink.takeFace(probe);
      probe.remove();
      if (Number.isFinite(measured.width)) widest = Math.max(widest, measured.width);
      // The first probe is the face's own capital, the one its monospaced cell is made for.
      if (face === null && Number.isFinite(measured.baseline) && measured.advance > 0) face = measured;
    }
    this.glyphBaseline = face?.baseline ?? DEFAULT_GLYPH_METRICS.baseline;
    this.glyphAdvance = face?.advance ?? DEFAULT_GLYPH_METRICS.advance;
    this.charWidth = Math.max(widest, CHAR_WIDTH_FLOOR_PX);
    this.lineHeight = LINE_HEIGHT_PX;
    const rootStyle = document.documentElement.style;
    rootStyle.setProperty('--char-width', `${this.charWidth}px`);
    rootStyle.setProperty('--line-height-px', `${this.lineHeight}px`);
    this.layoutPaper();
  }

  layoutPaper(): void {
    this.setStyle(this.paper, 'width', `${this.charWidth * PAGE_COLUMNS}px`);
    this.pageRows = pageRowsFor(this.charWidth, this.lineHeight);
    this.setStyle(this.paper, 'height', `${this.pageRows * this.lineHeight}px`);
    this.setStyle(this.endMark, 'top', `${Math.max(0, this.pageRows - 3) * this.lineHeight}px`);
    this.ticks.replaceChildren();
    const size = `${this.charWidth * PAGE_COLUMNS}x${this.pageRows * this.lineHeight}`;
    if (this.inkSize !== size) {
      // A new size empties the bitmap: the glyph boxes already on the sheet are drawn again.
      this.inkSize = size;
      this.ink.resize(this.charWidth * PAGE_COLUMNS, this.pageRows * this.lineHeight, this.lineHeight);
      this.redrawInk();
    }
  }

  private inkSize = '';

  /** The paper's colour and grain from the style sheet, for the ink bands to paint under the ink. */
  private takePaperFace(): void {
    const colour = getComputedStyle(this.paper).backgroundColor || '#f2ead8';
    this.ink.setPaperFace({ colour, grain: null });
    const source = /url\(["']?([^"')]+)["']?\)/.exec(getComputedStyle(document.documentElement).getPropertyValue('--paper-grain'))?.[1];
    if (!source) return;
    const grain = new Image();
    grain.src = source;
    void grain.decode().then(
      () => {
        this.ink.setPaperFace({ colour, grain });
        this.redrawInk();
      },
      () => undefined,
    );
  }

  /** Draws every glyph box of the layer into the ink bitmap, oldest first. */
  private redrawInk(): void {
    this.ink.clear();
    const metrics = this.glyphMetrics();
    for (const strip of this.glyphs.children) {
      if (!(strip instanceof SVGSVGElement)) continue;
      for (const box of strip.children) {
        const drawn = this.drawn.get(box);
        if (drawn) this.ink.draw(box as SVGTextElement, drawn.col, drawn.row * this.lineHeight, drawn.strike, metrics);
      }
    }
  }

  /** The strike each glyph box shows, for drawing it into the bitmap again. */
  private readonly drawn = new WeakMap<Element, { row: number; col: number; strike: Strike }>();

  glyphMetrics(): GlyphMetrics {
    return { charWidth: this.charWidth, baseline: this.glyphBaseline, advance: this.glyphAdvance };
  }

  makeGlyph(row: number, col: number, strike: Strike): SVGTextElement {
    return makeGlyphBox(row, col, strike, this.glyphMetrics());
  }

  addStrike(row: number, col: number, strike: Strike): void {
    const box = this.makeGlyph(row, col, strike);
    this.rowStrip(row).append(box);
    this.drawn.set(box, { row, col, strike });
    this.ink.draw(box, col, row * this.lineHeight, strike, this.glyphMetrics());
  }

  /**
   * The strip to draw a strike of this row in: the last strip of the layer when it holds this
   * row, otherwise a new one at the end, so that every strike is painted over all strikes
   * made before it, whatever row they are on.
   */
  private rowStrip(row: number, into: ParentNode = this.glyphs): SVGSVGElement {
    const last = into.lastChild;
    if (last instanceof SVGSVGElement && last.dataset.row === String(row)) return last;
    const strip = makeRowStrip(row, PAGE_COLUMNS * this.charWidth, this.lineHeight);
    into.append(strip);
    return strip;
  }

  rebuild(engine: ShownMachine): void {
    this.glyphs.replaceChildren();
    if (!engine.hasPaper) {
      this.ink.clear();
      this.paper.classList.add('paper--out');
      this.applyTransform(engine, false);
      return;
    }
    this.paper.classList.remove('paper--out');
    const fragment = document.createDocumentFragment();
    for (const cell of engine.sheet.entries()) {
      const strip = this.rowStrip(cell.row, fragment);
      for (const strike of cell.strikes) {
        const box = this.makeGlyph(cell.row, cell.col, strike);
        this.drawn.set(box, { row: cell.row, col: cell.col, strike });
        strip.append(box);
      }
    }
    this.glyphs.append(fragment);
    this.redrawInk();
    this.applyTransform(engine, false);
    this.endMarkToggle(engine.isLoose());
    this.layoutChrome(engine);
  }

  endMarkToggle(loose: boolean): void {
    this.paper.classList.toggle('paper--loose', loose);
  }

  // ---- placing the paper ----

  currentPrintPoint(): Point {
    return printPointFor(window.innerWidth, window.innerHeight);
  }

  carriageOverhang(): number {
    return carriageOverhangFor(this.charWidth);
  }

  /**
   * Where the paper shows now. It is read from the motion's own timing rather than from
   * computed style, so that a key press never forces the page to recalculate its style.
   */
  readTranslate(): Point {
    const motion = this.motion;
    if (motion && this.anim === motion.anim) {
      const progress = motion.anim.effect?.getComputedTiming().progress;
      if (typeof progress === 'number') {
        return { x: motion.from.x + (motion.to.x - motion.from.x) * progress, y: motion.from.y + (motion.to.y - motion.from.y) * progress };
      }
      return { ...motion.to };
    }
    return this.rest ? { ...this.rest } : { x: 0, y: 0 };
  }

  applyTransform(engine: ShownMachine, animate = false, lineMove = false): void {
    const point = this.currentPrintPoint();
    const target = paperTarget(point.x, point.y, engine.row, engine.col, this.charWidth, this.lineHeight);
    const shown = this.readTranslate();
    this.cancelPaperMotion();
    this.cancelCarriageAnims();
    if ((!animate && !lineMove) || this.rest === null) {
      this.restPaper(target);
      this.layoutCarriageX(target.x);
    } else if (animate) {
      void this.runPaperMotion(shown, target, CARRIAGE_STEP);
      this.animateCarriageX(shown.x, target.x, CARRIAGE_STEP.duration, CARRIAGE_STEP.easing);
    } else {
      void this.runPaperMotion(shown, target, LINE_MOVE);
      this.layoutCarriageX(shown.x);
    }
    this.layoutChrome(engine);
  }

  async carriageReturn(engine: ShownMachine): Promise<void> {
    const point = this.currentPrintPoint();
    const targetY = point.y - engine.row * this.lineHeight - PRINT_LINE_OFFSET_PX;
    const targetX = point.x - engine.leftMargin * this.charWidth;
    const shown = this.readTranslate();
    this.cancelPaperMotion();
    this.cancelCarriageAnims();
    if (this.rest === null) {
      this.restPaper({ x: targetX, y: targetY });
      this.layoutCarriageX(targetX);
      this.layoutChrome(engine);
      return;
    }
    // First the platen turns the paper up to the new line where the carriage stands ...
    if (!(await this.runPaperMotion(shown, { x: shown.x, y: targetY }, LINE_MOVE))) return;
    this.layoutCarriageX(shown.x);
    // ... then the carriage slides back to the left margin.
    const from = this.readTranslate();
    this.animateCarriageX(shown.x, targetX, RETURN_SLIDE.duration, RETURN_SLIDE.easing);
    if (!(await this.runPaperMotion({ x: from.x, y: targetY }, { x: targetX, y: targetY }, RETURN_SLIDE))) return;
    this.layoutCarriageX(targetX);
    this.layoutChrome(engine);
  }

  cancelCarriageAnims(): void {
    for (const anim of this.carriageAnims) anim.cancel();
    this.carriageAnims = [];
  }

  layoutCarriageX(x: number): void {
    const overhang = this.carriageOverhang();
    const platenLeft = x - overhang;
    const platenWidth = PAGE_COLUMNS * this.charWidth + 2 * overhang;
    this.setStyle(this.platen, 'left', `${platenLeft}px`);
    this.setStyle(this.platen, 'width', `${platenWidth}px`);
    this.setStyle(this.scale, 'left', `${x - SCALE_INSET_PX}px`);
    this.setStyle(this.scale, 'width', `${PAGE_COLUMNS * this.charWidth + 2 * SCALE_INSET_PX}px`);
    this.setStyle(this.knob, 'left', `${platenLeft + platenWidth - KNOB_OVERLAP_PX}px`);
  }

  animateCarriageX(fromX: number, toX: number, duration: number, easing: string): void {
    this.cancelCarriageAnims();
    this.layoutCarriageX(toX);
    // The parts already stand at their target; a transform carries them there from where
    // they were, so the motion stays on the compositor.
    const keyframes = [{ transform: `translateX(${fromX - toX}px)` }, { transform: 'translateX(0px)' }];
    const timing: KeyframeAnimationOptions = { duration, easing };
    this.carriageAnims = [this.platen.animate(keyframes, timing), this.scale.animate(keyframes, timing), this.knob.animate(keyframes, timing)];
    const platenMotion = this.carriageAnims[0]!;
    platenMotion.finished.then(
      () => {
        if (this.carriageAnims[0] === platenMotion) {
          this.carriageAnims = [];
          this.layoutCarriageX(toX);
        }
      },
      () => undefined,
    );
  }

  layoutFixedChrome(_engine: ShownMachine): void {
    const point = this.currentPrintPoint();
    this.placePrintPoint(point);
    this.setStyle(this.platen, 'top', `${point.y - PLATEN_RADIUS_PX}px`);
    this.setStyle(this.platen, 'height', `${2 * PLATEN_RADIUS_PX}px`);
    this.setStyle(this.knob, 'top', `${point.y - KNOB_AXIS_FROM_TOP_PX}px`);
    const cw = this.charWidth;
    this.setStyle(this.holder, 'left', `${point.x - cw / 2 - 40}px`);
    this.setStyle(this.holder, 'top', `${point.y + 7}px`);
    this.setStyle(this.holder, 'width', `${80 + cw}px`);
  }

  layoutChrome(engine: ShownMachine): void {
    this.layoutFixedChrome(engine);
    const point = this.currentPrintPoint();
    const cw = this.charWidth;
    const state = chromeStateFor(engine);
    this.setStyle(this.scale, 'top', `${point.y + 12}px`);

    this.setStyle(this.zone, 'left', `${SCALE_INSET_PX + (engine.rightMargin - BELL_COLUMNS) * cw}px`);
    this.setStyle(this.zone, 'width', `${Math.max(4, BELL_COLUMNS * cw)}px`);
    this.setBellLit(state.bellLit);

    this.setStyle(this.stopLeft, 'left', `${SCALE_INSET_PX + engine.leftMargin * cw - 7}px`);
    this.setStyle(this.stopRight, 'left', `${SCALE_INSET_PX + engine.rightMargin * cw}px`);
    this.stopRight.classList.toggle('is-struck', state.rightStopStruck);
    this.stopRight.classList.toggle('is-released', state.rightStopReleased);

    if (this.ticks.childElementCount === 0) fillTickStrip(this.ticks, cw);

    const printLine = engine.row * this.lineHeight + PRINT_LINE_OFFSET_PX;
    this.setStyle(this.curve, 'top', `${printLine - PLATEN_RADIUS_PX}px`);
    this.setStyle(this.under, 'top', `${printLine + PLATEN_RADIUS_PX}px`);

    this.setStyle(this.bellHint, 'left', `${point.x + 80}px`);
    this.setStyle(this.bellHint, 'top', `${point.y + 28}px`);
    if (this.bellHint.hidden !== (state.callout === null)) this.bellHint.hidden = state.callout === null;
    if (state.callout !== null && this.bellHint.textContent !== state.callout) this.bellHint.textContent = state.callout;

    this.holder.classList.toggle('is-struck', state.holderStruck);
  }

  setBellLit(lit: boolean): void {
    this.zone.classList.toggle('is-lit', lit);
  }

  /** Scales the desk about the print point; the change itself is animated by the stylesheet. */
  applyZoom(zoom: number): void {
    this.setStyle(this.root, '--machine-zoom', String(zoom));
  }

  // ---- internals ----

  /** Writes a style value only when it differs: an unchanged custom property on the scene root
   * would otherwise send every glyph through style recalculation on every key. */
  private setStyle(element: HTMLElement, property: string, value: string): void {
    let values = this.written.get(element);
    if (!values) {
      values = new Map();
      this.written.set(element, values);
    }
    if (values.get(property) === value) return;
    values.set(property, value);
    element.style.setProperty(property, value);
  }

  private placePrintPoint(point: Point): void {
    this.setStyle(this.root, '--print-x', `${point.x}px`);
    this.setStyle(this.root, '--print-y', `${point.y}px`);
    this.setStyle(this.printPoint, 'left', `${point.x}px`);
    this.setStyle(this.printPoint, 'top', `${point.y}px`);
    this.setStyle(this.printPoint, 'width', `${this.charWidth + 80}px`);
  }

  private restPaper(target: Point): void {
    this.setStyle(this.paper, 'transform', translate(target));
    this.rest = { ...target };
  }

  private cancelPaperMotion(): void {
    const running = this.anim;
    this.anim = null;
    running?.cancel();
  }

  /** Resolves true when the paper arrived, false when a newer motion cancelled this one. */
  private runPaperMotion(from: Point, to: Point, timing: { duration: number; easing: string }): Promise<boolean> {
    const motion = this.paper.animate([{ transform: translate(from) }, { transform: translate(to) }], {
      duration: timing.duration,
      easing: timing.easing,
      fill: 'forwards',
    });
    this.anim = motion;
    this.motion = { anim: motion, from: { ...from }, to: { ...to } };
    return motion.finished.then(
      () => {
        if (this.anim !== motion) return false;
        this.anim = null;
        this.restPaper(to);
        motion.cancel();
        return true;
      },
      () => false,
    );
  }
}
