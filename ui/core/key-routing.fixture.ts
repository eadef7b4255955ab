// A page with every kind of place a key can land in, and key routing bound to handlers
// that only record what reached them.
import { bindMachineKeys, type MachineKeyHandlers } from './keys';

export interface RoutedKey {
  handler: string;
  key: string;
  char?: string;
  down?: boolean;
  timeStamp: number;
}

export interface KeyLab {
  routed: RoutedKey[];
  /** Every key-down that reached the window, with whether routing took its default action. */
  keydowns: Array<{ key: string; prevented: boolean }>;
  /** Clicks that reached the page's plain button. */
  clicks: number;
  bind(options?: { active?: boolean; optional?: boolean }): void;
  unbind(): void;
  reset(): void;
}

document.body.innerHTML = `
  <main class="machine">
    <button id="plain-button">Eject</button>
    <input id="title" value="">
    <input id="search" type="search" value="">
    <textarea id="notes"></textarea>
    <select id="typeface"><option>one</option><option>two</option></select>
    <div id="note" contenteditable="true"><p id="note-paragraph">A note</p></div>
    <span id="plain-editable" contenteditable="plaintext-only">plain</span>
    <button id="print-mode" data-act="print-mode"><span id="print-mode-label">Hard</span></button>
    <div id="knob" class="platen-knob" tabindex="0"><span id="knob-grip">grip</span></div>
    <dialog id="settings"><button id="dialog-close">Close</button><label>Seed <input id="seed"></label></dialog>
    <section id="message" role="alertdialog" aria-modal="true"><p>Saved work checked.</p><button id="message-ok">OK</button></section>
  </main>`;

let unbindRouting: (() => void) | null = null;
let unobserve: (() => void) | null = null;

const lab: KeyLab = {
  routed: [],
  keydowns: [],
  clicks: 0,
  bind({ active = true, optional = true } = {}) {
    lab.unbind();
    const note = (handler: string, extra: Partial<RoutedKey> = {}) => (event: KeyboardEvent) => {
      lab.routed.push({ handler, key: event.key, timeStamp: event.timeStamp, ...extra });
    };
    const handlers: MachineKeyHandlers = {
      isMachineKeyActive: () => active,
      onEnter: note('onEnter'),
      onBackspace: note('onBackspace'),
      onPrintable: (char, event) => note('onPrintable', { char })(event),
    };
    if (optional) {
      handlers.onMarginRelease = note('onMarginRelease');
      handlers.onShift = (down, event) => note('onShift', { down })(event);
      handlers.onDelete = note('onDelete');
      handlers.onArrowLeft = note('onArrowLeft');
      handlers.onArrowRight = note('onArrowRight');
      handlers.onArrowUp = note('onArrowUp');
      handlers.onArrowDown = note('onArrowDown');
    }
    unbindRouting = bindMachineKeys(handlers);
    // Registered after routing on the same target, so it sees routing's verdict.
    const observe = (event: KeyboardEvent) => lab.keydowns.push({ key: event.key, prevented: event.defaultPrevented });
    window.addEventListener('keydown', observe);
    unobserve = () => window.removeEventListener('keydown', observe);
  },
  unbind() {
    unbindRouting?.();
    unobserve?.();
    unbindRouting = null;
    unobserve = null;
  },
  reset() {
    lab.routed.length = 0;
    lab.keydowns.length = 0;
    lab.clicks = 0;
  },
};

document.getElementById('plain-button')!.addEventListener('click', () => {
  lab.clicks += 1;
});
lab.bind();
(window as unknown as { keyLab: KeyLab }).keyLab = lab;
