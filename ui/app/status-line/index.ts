// One status line for the whole program. On the typewriter it is the tape label in the
// top panel; on every other screen a strip of the same tape at the foot of the window,
// so that a message raised off the typewriter (a cancelled folder choice, a refused
// title, a retried save) is seen where the writer is. Text is always plain text.

/** How long a message stays on the strip off the typewriter before it fades. */
export const STRIP_SHOW_MS = 8000;

export interface StatusLine {
  /** The strip shown on the setup, library and book screens. */
  readonly strip: HTMLElement;
  readonly text: string;
  show(text: string): void;
  /**
   * Shows a line the writer has to read (what Eject does here, typing recovered): a
   * passing message does not replace it; the next shown or held one does.
   */
  hold(text: string): void;
  /** Shows a passing message ("Saved") unless a held line stands. */
  pass(text: string): void;
  clear(): void;
  /** Which of the two places shows the message: the typewriter's label or the strip. */
  setOnTypewriter(onTypewriter: boolean): void;
}

export interface StatusLineOptions {
  /** The typewriter's tape label; it is hidden while empty. */
  tape: HTMLElement;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

export function createStatusLine(options: StatusLineOptions): StatusLine {
  const { tape } = options;
  const setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
  const clearTimer = options.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  const strip = document.createElement('div');
  strip.className = 'status-strip';
  strip.setAttribute('role', 'status');
  strip.setAttribute('aria-live', 'polite');
  strip.hidden = true;
  let text = '';
  let onTypewriter = false;
  let timer: unknown = null;
  let held = false;

  const render = (): void => {
    tape.textContent = onTypewriter ? text : '';
    // the tape is cut to its width in the top bar: the whole message shows on hover
    tape.title = onTypewriter ? text : '';
    tape.hidden = !onTypewriter || text === '';
    strip.textContent = onTypewriter ? '' : text;
    strip.hidden = onTypewriter || text === '';
  };
  const stopTimer = (): void => {
    if (timer !== null) clearTimer(timer);
    timer = null;
  };
  const fadeLater = (): void => {
    stopTimer();
    if (onTypewriter || text === '') return;
    timer = setTimer(() => {
      timer = null;
      text = '';
      render();
    }, STRIP_SHOW_MS);
  };

  return {
    strip,
    get text() {
      return text;
    },
    show(next: string) {
      held = false;
      text = next;
      render();
      fadeLater();
    },
    hold(next: string) {
      this.show(next);
      held = next !== '';
    },
    pass(next: string) {
      if (!held) this.show(next);
    },
    clear() {
      stopTimer();
      held = false;
      text = '';
      render();
    },
    setOnTypewriter(next: boolean) {
      if (next === onTypewriter) return;
      onTypewriter = next;
      render();
      fadeLater();
    },
  };
}
