// A page where keys can be overtaken by a click: a journal-like note that commits on
// change, a one-line title that commits on blur, a sticker of editable content, and a
// button that takes the note away as a screen change would. The machine's keys are
// routed as on the typewriter. Everything that happens is written down in order.
import { installInputOrder, type InputOrder } from './input-order';
import { bindMachineKeys } from './keys';

export interface OrderLab {
  /** What happened, in order: commits, clicks, machine keys. */
  log: string[];
  order: InputOrder;
  reset(): void;
}

const order = installInputOrder(window);

document.body.innerHTML = `
  <main>
    <section id="view">
      <textarea id="note"></textarea>
      <input id="title">
      <div id="sticker" contenteditable="true"></div>
    </section>
    <button id="away">Title page</button>
    <button id="eject">Eject</button>
  </main>`;

const log: string[] = [];
const note = document.getElementById('note') as HTMLTextAreaElement;
const title = document.getElementById('title') as HTMLInputElement;
const sticker = document.getElementById('sticker') as HTMLElement;
note.addEventListener('change', () => log.push(`note committed: ${note.value}`));
title.addEventListener('blur', () => log.push(`title committed: ${title.value}`));
sticker.addEventListener('blur', () => log.push(`sticker committed: ${sticker.textContent}`));
document.getElementById('away')!.addEventListener('click', () => {
  log.push('away');
  document.getElementById('view')!.remove();
});
document.getElementById('eject')!.addEventListener('click', () => log.push('eject'));
document.getElementById('eject')!.addEventListener('mousedown', (event) => event.preventDefault());
bindMachineKeys({
  onEnter: () => log.push('machine: return'),
  onBackspace: () => log.push('machine: backspace'),
  onPrintable: (char) => {
    log.push(`machine: ${char}`);
    // typing hides the panel the button sits on, as on the typewriter
    document.getElementById('eject')!.style.visibility = 'hidden';
  },
});

const lab: OrderLab = {
  log,
  order,
  reset() {
    log.length = 0;
    document.getElementById('eject')!.style.visibility = '';
  },
};
(window as unknown as { orderLab: OrderLab }).orderLab = lab;
