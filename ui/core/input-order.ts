// Keys land where the focus was when they were typed. The GTK web view hands the page
// one key press at a time, the next only once the page has taken the one before, while
// mouse presses travel on their own: when the page is busy, a click can reach it before
// keys typed earlier. Those keys would then go to whatever the click focused, or
// nowhere, after the field they were typed into had already saved what it held.
//
// Every event carries the time it was made. A key made before a mouse press is a late
// key: it goes to the field that had the focus at the press. While the page is behind,
// what a press sets off (the field it leaves saving its text, the click) waits until the
// keys typed before it have come in: the first key typed after the press says they all
// have, and so does a short quiet.

/** A press or key handled later than this after it was made finds the page behind. */
const LAG_MS = 50;
/** No late key for this long after a press the page was behind on: every key before it has come. */
const QUIET_MS = 400;
/** Keys the page was behind on this recently may still be on their way. */
const BEHIND_MS = 1000;
/**
 * What a press set off never waits longer than this. Late keys still coming in show that
 * the page is working through keys typed before the press: the wait lasts while they do.
 */
const LONGEST_WAIT_MS = 10_000;
/** How long a press is remembered for the keys typed before it. */
const PRESS_MEMORY_MS = 10_000;

export interface InputOrder {
  /**
   * Applies every key the page has taken but not yet applied: the flushes registered with
   * `onSettle` (a machine that gathers keys into batches registers its own). Runs before
   * held events are let go; the typewriter also runs it before it saves, ejects or leaves.
   */
  settle(): void;
  onSettle(flush: () => void): () => void;
  /** Whether presses are being held for late keys now. */
  readonly waiting: boolean;
  dispose(): void;
}

type TextField = HTMLInputElement | HTMLTextAreaElement;

interface Press {
  at: number;
  /** The element that had the focus when the press was made. */
  focus: Element | null;
  /** Where the caret stood in editable content that had the focus. */
  range: Range | null;
}

const TEXT_INPUTS = new Set(['text', 'search', 'url', 'tel', 'email', 'password', '']);

function isTextField(element: Element | null): element is TextField {
  if (element instanceof HTMLTextAreaElement) return !element.readOnly && !element.disabled;
  return element instanceof HTMLInputElement && TEXT_INPUTS.has(element.type) && !element.readOnly && !element.disabled;
}

function isEditableContent(element: Element | null): element is HTMLElement {
  return element instanceof HTMLElement && element.isContentEditable;
}

/** A place keys are typed into: a text field or editable content. */
function typingPlace(element: Element | null): HTMLElement | null {
  if (isTextField(element)) return element;
  return isEditableContent(element) ? element : null;
}

/** A key that types or edits text, as opposed to a shortcut (Ctrl+Alt is AltGr, which types). */
function isTypingKey(event: KeyboardEvent): boolean {
  if (event.isComposing || event.metaKey || (event.ctrlKey && !event.altKey) || (event.altKey && !event.ctrlKey)) return false;
  return event.key.length === 1 || ['Enter', 'Backspace', 'Delete', 'ArrowLeft', 'ArrowRight'].includes(event.key);
}

/** Applies one key to a text field that no longer has the focus, as typing there would have. */
function applyToField(field: TextField, key: string): boolean {
  const length = field.value.length;
  const start = field.selectionStart ?? length;
  const end = field.selectionEnd ?? start;
  let inputType = 'insertText';
  if (key.length === 1) field.setRangeText(key, start, end, 'end');
  else if (key === 'Enter') {
    // a single-line field commits on Enter, which its release does
    if (!(field instanceof HTMLTextAreaElement)) return true;
    field.setRangeText('\n', start, end, 'end');
    inputType = 'insertLineBreak';
  } else if (key === 'Backspace') {
    if (start === end && start === 0) return true;
    field.setRangeText('', start === end ? start - 1 : start, end, 'end');
    inputType = 'deleteContentBackward';
  } else if (key === 'Delete') {
    if (start === end && end === length) return true;
    field.setRangeText('', start, start === end ? end + 1 : end, 'end');
    inputType = 'deleteContentForward';
  } else {
    const to = key === 'ArrowLeft' ? Math.max(0, start === end ? start - 1 : start) : Math.min(length, start === end ? end + 1 : end);
    field.setSelectionRange(to, to);
    return true;
  }
  field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType, data: key.length === 1 ? key : null }));
  return true;
}

/** Applies one key to editable content at the caret it had at the press. */
function applyToContent(element: HTMLElement, range: Range, key: string): boolean {
  const doc = element.ownerDocument;
  if (key.length === 1 || key === 'Enter') {
    range.deleteContents();
    const text = doc.createTextNode(key === 'Enter' ? '\n' : key);
    range.insertNode(text);
    range.setStartAfter(text);
    range.collapse(true);
  } else if (key === 'Backspace' || key === 'Delete') {
    if (range.collapsed) {
      const node = range.startContainer;
      const offset = range.startOffset;
      if (!(node instanceof Text)) return true;
      if (key === 'Backspace' && offset > 0) range.setStart(node, offset - 1);
      else if (key === 'Delete' && offset < node.length) range.setEnd(node, offset + 1);
    }
    range.deleteContents();
  } else {
    return true;
  }
  element.dispatchEvent(new InputEvent('input', { bubbles: true, data: key.length === 1 ? key : null }));
  return true;
}

/**
 * Keeps keys in the order they were typed against mouse presses (see above). Installed
 * once, on the window, before any other key listener, so that a late key is taken before
 * anything else hears it.
 */
export function installInputOrder(win: Window = window): InputOrder {
  const doc = win.document;
  const flushes = new Set<() => void>();
  let presses: Press[] = [];
  /**
   * The page's clock against the one the events are stamped with: the GTK web view stamps
   * keys and presses with the X server's time, which may run apart from the page's by a
   * constant. The least difference seen is that of an event handled at once.
   */
  let clockOffset = Infinity;
  /** When the page last handled a key well after it was made: keys may be queued behind it. */
  let behindAt = -Infinity;
  const delayOf = (event: Event, now: number): number => {
    clockOffset = Math.min(clockOffset, now - event.timeStamp);
    return now - event.timeStamp - clockOffset;
  };
  /** While the page catches up after a press: what the press set off, to be let go in order. */
  let gate: { pressAt: number; pressed: Element | null; x: number; y: number; held: Array<() => void>; quiet: number; longest: number } | null = null;
  /** Places given late keys since their text was last committed. */
  const touched = new Set<HTMLElement>();

  const settle = (): void => {
    for (const flush of flushes) flush();
  };

  /**
   * A place that received late keys commits what it now holds, as leaving it does: a
   * field's change (unless the change being let go is that), then its blur. `releasing`:
   * the held event let go now, or 'flush' when none is.
   */
  const commitTouched = (place: HTMLElement, releasing: string): void => {
    if (!touched.has(place) || releasing === 'focusout') return;
    if (releasing === 'change') return;
    touched.delete(place);
    if (isTextField(place)) place.dispatchEvent(new Event('change', { bubbles: true }));
    if (releasing === 'flush') place.dispatchEvent(new FocusEvent('blur'));
  };

  const open = (): void => {
    if (!gate) return;
    const { held } = gate;
    win.clearTimeout(gate.quiet);
    win.clearTimeout(gate.longest);
    gate = null;
    settle();
    for (const release of held) release();
    for (const place of [...touched]) commitTouched(place, 'flush');
  };

  const waitQuiet = (): void => {
    if (!gate) return;
    win.clearTimeout(gate.quiet);
    gate.quiet = win.setTimeout(open, QUIET_MS);
  };

  const onPointerDown = (event: PointerEvent): void => {
    if (!event.isTrusted) return;
    const now = win.performance.now();
    presses = presses.filter((press) => now - press.at < PRESS_MEMORY_MS);
    const focus = doc.activeElement;
    let range: Range | null = null;
    const selection = win.getSelection();
    if (isEditableContent(focus) && selection && selection.rangeCount > 0 && focus.contains(selection.getRangeAt(0).startContainer)) {
      range = selection.getRangeAt(0).cloneRange();
    }
    presses.push({ at: event.timeStamp, focus, range });
    const late = delayOf(event, now) > LAG_MS || now - behindAt < BEHIND_MS;
    if (gate || !late) return;
    const pressed = event.target instanceof Element ? event.target : null;
    gate = { pressAt: event.timeStamp, pressed, x: event.clientX, y: event.clientY, held: [], quiet: 0, longest: win.setTimeout(open, LONGEST_WAIT_MS) };
    waitQuiet();
  };

  /** Every input event the page takes teaches it the events' clock. */
  const learnClock = (event: Event): void => {
    if (event.isTrusted) delayOf(event, win.performance.now());
  };

  const onKeyDown = (event: KeyboardEvent): void => {
    if (!event.isTrusted) return;
    const now = win.performance.now();
    if (delayOf(event, now) > LAG_MS) behindAt = now;
    // a key typed after the press: every key typed before it has come
    if (gate && event.timeStamp >= gate.pressAt) open();
    const press = presses.find((candidate) => candidate.at > event.timeStamp);
    if (!press) return;
    waitQuiet();
    const place = typingPlace(press.focus);
    if (!place || place === doc.activeElement || !isTypingKey(event)) return;
    const applied = isTextField(place) ? applyToField(place, event.key) : press.range !== null && applyToContent(place, press.range, event.key);
    if (!applied) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    touched.add(place);
    if (!gate) commitTouched(place, 'flush');
  };

  /** A field the press took the focus from commits only once the keys typed into it have come. */
  const holdCommit = (event: Event): void => {
    if (!gate || !event.isTrusted) return;
    const place = typingPlace(event.target as Element | null);
    if (!place) return;
    event.stopImmediatePropagation();
    const type = event.type;
    const related = event instanceof FocusEvent ? event.relatedTarget : null;
    gate.held.push(() => {
      commitTouched(place, type);
      place.dispatchEvent(type === 'change' ? new Event('change', { bubbles: true }) : new FocusEvent(type, { bubbles: type === 'focusout', relatedTarget: related }));
    });
  };

  /** A click the page was behind on acts once the keys typed before it have: a screen it opens finds them applied. */
  const holdClick = (event: MouseEvent): void => {
    if (!gate || !event.isTrusted || !(event.target instanceof Element)) return;
    // Keys that came in after the press may have moved what was under the pointer (typing
    // hides the typewriter's panels): a release in the same place clicks what was pressed.
    const { pressed } = gate;
    const inPlace = Math.abs(event.clientX - gate.x) <= 4 && Math.abs(event.clientY - gate.y) <= 4;
    const target = pressed && pressed !== event.target && event.target.contains(pressed) && inPlace ? pressed : event.target;
    event.stopImmediatePropagation();
    event.preventDefault();
    const init: MouseEventInit = {
      bubbles: true,
      cancelable: true,
      composed: true,
      detail: event.detail,
      clientX: event.clientX,
      clientY: event.clientY,
      screenX: event.screenX,
      screenY: event.screenY,
      button: event.button,
      buttons: event.buttons,
      ctrlKey: event.ctrlKey,
      shiftKey: event.shiftKey,
      altKey: event.altKey,
      metaKey: event.metaKey,
    };
    const type = event.type;
    gate.held.push(() => {
      if (target.isConnected) target.dispatchEvent(new MouseEvent(type, init));
    });
  };

  const clockEvents = ['pointermove', 'pointerup', 'keyup'];
  for (const type of clockEvents) win.addEventListener(type, learnClock, true);
  win.addEventListener('pointerdown', onPointerDown, true);
  win.addEventListener('keydown', onKeyDown, true);
  for (const type of ['change', 'blur', 'focusout']) win.addEventListener(type, holdCommit, true);
  for (const type of ['click', 'dblclick']) win.addEventListener(type, holdClick as EventListener, true);

  return {
    settle,
    onSettle(flush) {
      flushes.add(flush);
      return () => flushes.delete(flush);
    },
    get waiting() {
      return gate !== null;
    },
    dispose() {
      open();
      for (const type of clockEvents) win.removeEventListener(type, learnClock, true);
      win.removeEventListener('pointerdown', onPointerDown, true);
      win.removeEventListener('keydown', onKeyDown, true);
      for (const type of ['change', 'blur', 'focusout']) win.removeEventListener(type, holdCommit, true);
      for (const type of ['click', 'dblclick']) win.removeEventListener(type, holdClick as EventListener, true);
    },
  };
}
