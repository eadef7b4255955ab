// The first-run screen that asks where the books should live. Only drawing: what the
// buttons lead to is the controller's.
import { brandLockup } from '../brand';
import type { SetupCallbacks } from './callbacks';
import { el, textButton } from './dom';

const NO_FOLDER = 'No folder selected';

function showPath(root: HTMLElement, path: string | null): void {
  const line = root.querySelector<HTMLElement>('.lib-setup__path');
  const go = root.querySelector<HTMLButtonElement>('[data-action="go"]');
  if (!line || !go) return;
  const chosen = path !== null && path !== '';
  if (chosen) {
    // a long path breaks after its separators rather than inside a folder's name
    line.replaceChildren();
    for (const piece of path.split(/(?<=[/\\])/)) line.append(piece, el('wbr'));
  } else {
    line.textContent = NO_FOLDER;
  }
  line.classList.toggle('lib-setup__path--none', !chosen);
  line.title = chosen ? path : '';
  go.disabled = !chosen;
}

export function renderSetup(root: HTMLElement, chosenPath: string | null, callbacks: SetupCallbacks): void {
  const screen = el('div', 'lib-setup');
  const card = el('section', 'lib-setup__card');
  const heading = el('h1', 'lib-setup__heading', 'Where should your books live?');
  heading.id = 'lib-setup-heading';
  card.setAttribute('aria-labelledby', heading.id);
  const folder = el('div', 'lib-setup__folder');
  const pick = textButton('Choose folder…', 'ol-btn', 'pick', () => callbacks.onPick());
  const path = el('p', 'lib-setup__path');
  path.setAttribute('aria-live', 'polite');
  folder.append(pick, path);
  const go = textButton('Continue', 'ol-btn ol-btn--primary', 'go', () => callbacks.onContinue());
  const actions = el('div', 'lib-setup__actions');
  actions.append(go);
  card.append(
    heading,
    el('p', 'lib-setup__lead', 'Manuscripts, notes, and sheets stay in this folder on your computer.'),
    folder,
    actions,
  );
  screen.append(brandLockup('stacked-dark', 112), card);
  root.replaceChildren(screen);
  showPath(root, chosenPath);
}

/** Shows a newly chosen path and lets "Continue" go ahead when there is one. */
export function updateSetupPath(root: HTMLElement, path: string): void {
  showPath(root, path);
}
