// Ctrl+S (Cmd+S on Apple machines) opens the save menu of the screen in front.
import { isSaveMenuOpen, openBoundSaveMenu, openMachineSaveMenu, type BoundSaveHandlers, type MachineSaveHandlers } from './save-menu';

export type SaveScreenKind = 'typewriter' | 'bound' | 'other';

export interface SaveShortcutOptions {
  /** Asked at each press: the screen in front. */
  screenKind(): SaveScreenKind;
  machine: MachineSaveHandlers;
  bound: BoundSaveHandlers;
  /** Runs before the typewriter's menu opens, so that its button is on screen. */
  revealMachineButton?(): void;
  platform?: string;
  target?: Window;
}

const TEXT_PLACES = 'input, textarea, select, dialog, [role="dialog"], [contenteditable]:not([contenteditable="false"])';

export function isSaveShortcut(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey'>, platform: string): boolean {
  if (event.key.toLowerCase() !== 's') return false;
  const apple = platform.toLowerCase().includes('mac');
  return apple ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
}

function inTextPlace(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  return (target as HTMLElement).isContentEditable || target.closest(TEXT_PLACES) !== null;
}

export function installSaveShortcut(options: SaveShortcutOptions): () => void {
  const target = options.target ?? window;
  const platform = options.platform ?? navigator.platform ?? '';
  const onKeyDown = (event: KeyboardEvent): void => {
    if (!isSaveShortcut(event, platform) || inTextPlace(event.target)) return;
    const kind = options.screenKind();
    if (kind === 'other') return;
    event.preventDefault();
    if (options.machine.exportBusy() || isSaveMenuOpen()) return;
    if (kind === 'bound') {
      const button = document.querySelector<HTMLElement>('.bound-save');
      if (button) openBoundSaveMenu(button, options.bound);
      return;
    }
    const button = document.querySelector<HTMLElement>('.save-top-btn');
    if (!button) return;
    options.revealMachineButton?.();
    openMachineSaveMenu(button, options.machine);
  };
  target.addEventListener('keydown', onKeyDown);
  return () => target.removeEventListener('keydown', onKeyDown);
}
