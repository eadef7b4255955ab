// The window-wide keys: Ctrl+N for a new book on the library, Ctrl+K for the search, and
// Escape, which closes an overlay, shows the typewriter's panels or leaves the book. The
// machine's own keys, knob and panels are the typewriter screen's.
import type { OverlayLayer } from '../../books/overlay';
import type { TypewriterScreen } from '../typewriter';
import type { ControllerState } from './state';

export interface AppKeyActions {
  newBook(): void;
  search(): void;
  back(): void;
}

function isEditableTarget(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('input, textarea, select, dialog, [contenteditable]:not([contenteditable="false"])') !== null;
}

export function installAppKeys(state: ControllerState, overlay: OverlayLayer, machine: Pick<TypewriterScreen, 'sound' | 'panels'>, actions: AppKeyActions): void {
  window.addEventListener('pointerdown', () => machine.sound.ensureRunning(), true);
  window.addEventListener('keydown', (event) => {
    if (isEditableTarget(event.target)) return;
    machine.sound.ensureRunning();
    const key = event.key.toLowerCase();
    if (event.ctrlKey && !event.altKey && key === 'n') {
      if (state.screen === 'library') {
        event.preventDefault();
        actions.newBook();
      }
      return;
    }
    if (event.ctrlKey && !event.altKey && key === 'k') {
      event.preventDefault();
      actions.search();
      return;
    }
    if (event.key === 'Escape') {
      if (overlay.showing) overlay.hide();
      else if (state.screen === 'typewriter') {
        event.preventDefault();
        machine.panels.toggleTopPanel();
      } else if (state.screen === 'book') actions.back();
    }
  });
}
