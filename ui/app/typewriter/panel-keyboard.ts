// The panels without a mouse. Escape brings the top panel (the controller's key); once a
// panel is showing, Tab and Shift+Tab walk through the controls of both panels in reading
// order instead of releasing the margin, the bottom panel opening as the focus reaches it.
// Inside a panel Enter and Space press the focused control, the arrows move along the
// row, and Escape goes back to the paper. The first printable key types again.
import type { PanelVisibility } from './panel-visibility';
import { isTabKey } from '../../core';

export interface PanelKeyboardOptions {
  top: HTMLElement;
  bottom: HTMLElement;
  panels: PanelVisibility;
  isActive(): boolean;
  target?: Window;
}

const SHOWN = 'is-shown';

function controls(panel: HTMLElement): HTMLElement[] {
  return [...panel.querySelectorAll<HTMLElement>('button, a[href]')].filter(
    (control) => control.tabIndex >= 0 && !(control as HTMLButtonElement).disabled && control.closest('[hidden]') === null,
  );
}

export function installPanelKeyboard(options: PanelKeyboardOptions): () => void {
  const { top, bottom, panels } = options;
  const win = options.target ?? window;
  const inPanels = (node: Node | null): boolean => node !== null && (top.contains(node) || bottom.contains(node));
  const anyShown = (): boolean => top.classList.contains(SHOWN) || bottom.classList.contains(SHOWN);
  // Focus somewhere of its own (a dialog, a save menu, a field) keeps its Tab.
  const focusIsFree = (): boolean => {
    const active = document.activeElement;
    return active === null || active === document.body || active === document.documentElement;
  };

  const focusControl = (control: HTMLElement): void => {
    if (top.contains(control)) panels.showTopPanel();
    else panels.showBottomPanel();
    control.focus();
  };

  const onTab = (event: KeyboardEvent): void => {
    if (!isTabKey(event) || event.ctrlKey || event.altKey || event.metaKey || !options.isActive()) return;
    const active = document.activeElement;
    const inside = inPanels(active);
    if (!inside && !(anyShown() && focusIsFree())) return;
    const order = [...controls(top), ...controls(bottom)];
    if (order.length === 0) return;
    // from inside the export menu, Tab goes on from the menu's button
    const anchor = (active as HTMLElement | null)?.closest('.tw-export')?.querySelector<HTMLElement>('[data-act="export-menu"]') ?? active;
    const at = inside ? order.indexOf(anchor as HTMLElement) : -1;
    let next: number;
    if (at < 0) next = event.shiftKey ? order.length - 1 : 0;
    else next = (at + (event.shiftKey ? -1 : 1) + order.length) % order.length;
    // Tab here moves the focus; the machine must not also release its margin
    event.preventDefault();
    event.stopImmediatePropagation();
    focusControl(order[next]!);
  };

  const onPanelKey = (event: KeyboardEvent): void => {
    const panel = event.currentTarget as HTMLElement;
    const active = document.activeElement as HTMLElement | null;
    // off the typewriter screen the panels have no say, even over a focus left behind in them
    if (!options.isActive() || !active || !panel.contains(active)) return;
    if (event.key === 'Enter' || event.key === ' ') {
      // the focused control takes the key; the machine behind does not strike or return
      event.stopPropagation();
      return;
    }
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      active.blur();
      panels.hideBothPanels();
      return;
    }
    if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
      const row = controls(panel);
      const at = row.indexOf(active);
      if (at >= 0) row[(at + (event.key === 'ArrowRight' ? 1 : -1) + row.length) % row.length]!.focus();
      event.preventDefault();
      event.stopPropagation();
      return;
    }
    if (event.key === 'ArrowUp' || event.key === 'ArrowDown' || event.key === 'Backspace' || event.key === 'Delete') {
      event.stopPropagation();
    }
  };

  const onFocusIn = (event: FocusEvent): void => {
    if (!options.isActive()) return;
    if (bottom.contains(event.target as Node)) panels.showBottomPanel();
    else if (top.contains(event.target as Node)) panels.showTopPanel();
    panels.holdForFocus();
  };
  const onFocusOut = (event: FocusEvent): void => {
    if (!inPanels(event.relatedTarget as Node | null)) panels.releaseFocusHold();
  };

  win.addEventListener('keydown', onTab, true);
  for (const panel of [top, bottom]) {
    panel.addEventListener('keydown', onPanelKey);
    panel.addEventListener('focusin', onFocusIn);
    panel.addEventListener('focusout', onFocusOut);
  }
  return () => {
    win.removeEventListener('keydown', onTab, true);
    for (const panel of [top, bottom]) {
      panel.removeEventListener('keydown', onPanelKey);
      panel.removeEventListener('focusin', onFocusIn);
      panel.removeEventListener('focusout', onFocusOut);
    }
  };
}
