// The typewriter screen: the machine, its keys, the knob and the panels bound to the one
// engine, and the dispatch that turns every batch of engine events into sound and
// motion. What happens to the sheets (filing, feeding, leaving) is the session's: the
// screen hands those actions to the hooks it is connected to once the session exists.
import {
  DEFAULT_MACHINE_SETTINGS,
  SoundEngine,
  TypewriterEngine,
  applyMachineSettings,
  bindMachineKeys,
  browserLocalStorage,
  loadMachineSettings,
  publishTypeface,
  ribbonSelectable,
  saveMachineSettings,
  type EngineEvent,
  type LineSpacing,
  type MachineSettings,
  type RibbonColor,
} from '../../core';
import { MachineView, buildMachineScene, mountPlatenKnob, roundZoom, steppedZoom } from '../../machine';
import { addSaveButton, type MachineSaveHandlers } from '../../export';
import { createDispatch } from './dispatch';
import { blurFocusedButton, installTypewriterFocus } from './focus';
import { wireExportMenu } from './export-menu';
import { machineKeyHandlers } from './key-binding';
import { installPanelKeyboard } from './panel-keyboard';
import { createPanelVisibility, type PanelVisibility } from './panel-visibility';
import {
  addPrintGroup,
  buildBottomPanel,
  buildFirstRunHint,
  buildPrintModeToggle,
  buildTopPanel,
  renderPanelState,
  renderPrintModeToggle,
} from './panels';
import {
  addPrintModeChoice,
  buildSettingsDialog,
  fillSettingsDialog,
  readSettingsDialog,
  setPrintModeChoice,
} from './settings-dialog';

export const ENTRY_COUNTER_KEY = 'cl.hudSessions';
export const HINT_ENTRIES = 3;

/** What the session does for the screen's paper and back actions. */
export interface TypewriterHooks {
  /** "Eject", and the automatic eject at the bottom of the sheet. */
  ejectAndFeed(): void;
  /** "Insert". */
  insert(): void;
  /** "← Set manuscript aside". */
  leave(): void;
  /** After every batch of engine events. */
  markDirty(): void;
  /** After every batch of engine events, with the batch: what changed on the sheet is recorded. */
  keystrokes(events: readonly EngineEvent[]): void;
  /** The top panel's "Save" menu. */
  save: MachineSaveHandlers;
  /** "Sheet text": the sheet in the machine as a text file; its result is not shown. */
  exportSheetText(): void;
  /** "Sheet snapshot": the sheet in the machine as "sheet.png", drawn at this char width and typeface. */
  exportSheetPng(charWidth: number, typeface: string): void;
}

export interface TypewriterScreen {
  readonly screen: HTMLElement;
  readonly engine: TypewriterEngine;
  readonly view: MachineView;
  readonly sound: SoundEngine;
  readonly settings: MachineSettings;
  readonly panels: PanelVisibility;
  /** The top panel's tape label, where the status line shows on this screen. */
  readonly statusLabel: HTMLElement;
  isShown(): boolean;
  /** Shows the screen (body class, panels hidden) or hides it. */
  setShown(shown: boolean): void;
  setTexts(bookName: string, crumbs: string): void;
  /** The words of the sheets this session has ejected: the counter shows them with the sheet in the machine. */
  setWordsEjected(words: number): void;
  setHintShown(shown: boolean): void;
  dispatchEngineEvents(events: readonly EngineEvent[]): void;
  relayoutMachine(): void;
  autoEject(): void;
  refreshPanel(): void;
  openSettingsDialog(): void;
  /** The session's and the program's actions; the screen is built (and measured) before they exist. */
  connect(hooks: TypewriterHooks): void;
}

/** Adds one to the stored count of typewriter entries and returns it. */
export function countEntry(storage: Pick<Storage, 'getItem' | 'setItem'> | null): number {
  let count = 0;
  try {
    const stored = Number.parseInt(storage?.getItem(ENTRY_COUNTER_KEY) ?? '0', 10);
    count = (Number.isFinite(stored) && stored > 0 ? stored : 0) + 1;
    storage?.setItem(ENTRY_COUNTER_KEY, String(count));
  } catch {
    // Without storage every run is a first run; the hint simply stays.
    count = 1;
  }
  return count;
}

/** Waits for the mixer, but never lets a platform without audio hold the machine back. */
async function startSound(sound: SoundEngine): Promise<void> {
  await Promise.race([sound.init(), new Promise<void>((resolve) => setTimeout(resolve, 4000))]);
}

export async function createTypewriterScreen(container: HTMLElement): Promise<TypewriterScreen> {
  const storage = browserLocalStorage();
  let connected: TypewriterHooks | null = null;
  const hooks = (): TypewriterHooks => {
    if (!connected) throw new Error('the typewriter screen is used before its actions are connected');
    return connected;
  };

  // The screen is built before anything is measured, so that the fonts load for it.
  const screen = document.createElement('section');
  screen.className = 'typewriter';
  const scene = buildMachineScene();
  const top = buildTopPanel();
  const bottom = buildBottomPanel();
  const hint = buildFirstRunHint();
  const dialog = buildSettingsDialog();
  screen.append(scene, top.top, bottom, hint, dialog.dialog);
  // Laid out but unseen until measured: the page's cell size comes from the real fonts.
  screen.style.visibility = 'hidden';
  container.append(screen);

  const settings = loadMachineSettings(DEFAULT_MACHINE_SETTINGS, storage);
  publishTypeface(document.documentElement, settings.typeface);

  const sound = new SoundEngine();
  await startSound(sound);
  sound.setMasterVolume(settings.volume);
  let soundOn = true;

  const engine = new TypewriterEngine();
  applyMachineSettings(engine, settings);
  const toggle = buildPrintModeToggle();
  addPrintGroup(bottom, toggle);
  addPrintModeChoice(dialog);

  const view = new MachineView(scene);
  await view.measure();
  engine.setPageRows(view.pageRows);
  view.applyZoom(settings.machineZoom);
  screen.hidden = true;
  screen.style.visibility = '';

  let shown = false;
  const isTypewriterShown = (): boolean => shown;

  const panels = createPanelVisibility({ top: top.top, bottom, isActive: isTypewriterShown });
  const saveButton = addSaveButton(top.right, {
    exportBusy: () => hooks().save.exportBusy(),
    onSave: (scope, format) => hooks().save.onSave(scope, format),
  });
  // the bar stays while its save menu hangs from it, and goes the usual while after
  new MutationObserver(() => {
    if (saveButton.getAttribute('aria-expanded') === 'true') panels.holdForFocus();
    else panels.releaseFocusHold();
  }).observe(saveButton, { attributes: true, attributeFilter: ['aria-expanded'] });
  const exportMenu = wireExportMenu(bottom);
  installPanelKeyboard({ top: top.top, bottom, panels, isActive: isTypewriterShown });

  const refreshPanel = (): void => {
    renderPanelState(bottom, {
      printMode: engine.printMode,
      zoom: settings.machineZoom,
      lineSpacing: engine.lineSpacing,
      ribbonColor: engine.ribbonColor,
      soundOn,
      ribbonSelectable: (color) => ribbonSelectable(engine, color),
    });
    if (!shown) {
      top.status.textContent = '';
      top.status.hidden = true;
      document.body.classList.remove('typewriter-screen');
      panels.hideBothPanels();
    }
  };

  let wordsEjected = 0;
  // The dispatch and the eject call each other: an eject is dispatched, and a batch that
  // carries the carriage past the bottom ejects.
  const machineDispatch = createDispatch({
    engine,
    view,
    sound,
    hidePanels: () => panels.hideBothPanels(),
    setWordCount: (words) => {
      const text = String(wordsEjected + words);
      if (top.wordCount.textContent !== text) top.wordCount.textContent = text;
    },
    isTypewriterShown,
    autoEject: () => autoEject(),
    markDirty: (events) => {
      const connectedHooks = hooks();
      connectedHooks.keystrokes(events);
      connectedHooks.markDirty();
    },
    requestFrame: (callback) => requestAnimationFrame(callback),
    setTimer: (callback, ms) => setTimeout(callback, ms),
    now: () => performance.now(),
  });
  const dispatchEngineEvents = machineDispatch.dispatch;

  const relayoutMachine = (): void => {
    view.layoutPaper();
    engine.setPageRows(view.pageRows);
    if (shown) machineDispatch.redraw();
  };

  const autoEject = (): void => {
    if (shown && engine.hasPaper && engine.pastBottom()) hooks().ejectAndFeed();
  };

  const openSettingsDialog = (): void => {
    fillSettingsDialog(dialog, settings);
    dialog.dialog.returnValue = '';
    dialog.dialog.showModal();
  };

  dialog.dialog.addEventListener('close', () => {
    const confirmed = dialog.dialog.returnValue === 'close';
    dialog.dialog.returnValue = '';
    if (confirmed) {
      const choice = readSettingsDialog(dialog);
      settings.volume = choice.volume;
      settings.seed = choice.seed;
      settings.leftMargin = choice.leftMargin;
      settings.rightMargin = choice.rightMargin;
      settings.printMode = choice.printMode;
      renderPrintModeToggle(toggle, choice.printMode);
      if (choice.typeface !== null) {
        settings.typeface = choice.typeface;
        publishTypeface(document.documentElement, choice.typeface);
        void view.measure().then(relayoutMachine);
      }
      sound.setMasterVolume(settings.volume);
      applyMachineSettings(engine, settings);
      saveMachineSettings(settings, storage);
      // Margins may have moved under the carriage: show the scale as it now stands.
      view.layoutChrome(engine);
      refreshPanel();
    }
    blurFocusedButton();
  });

  const changeZoom = (direction: 1 | -1): void => {
    const next = steppedZoom(settings.machineZoom, direction);
    if (next !== settings.machineZoom) {
      settings.machineZoom = roundZoom(next);
      view.applyZoom(settings.machineZoom);
      saveMachineSettings(settings, storage);
    }
    refreshPanel();
  };

  const togglePrintMode = (fromKeyboard: boolean): void => {
    const mode = engine.printMode === 'live' ? 'hard' : 'live';
    settings.printMode = mode;
    engine.printMode = mode;
    saveMachineSettings(settings, storage);
    renderPrintModeToggle(toggle, mode);
    setPrintModeChoice(dialog, mode);
    refreshPanel();
    // a mouse press leaves the keys to the machine; the keyboard stays where it was working
    if (!fromKeyboard) toggle.blur();
  };

  const actions: Record<string, (control: HTMLElement, fromKeyboard: boolean) => void> = {
    'print-mode': (_control, fromKeyboard) => togglePrintMode(fromKeyboard),
    'zoom-in': () => changeZoom(1),
    'zoom-out': () => changeZoom(-1),
    leave: () => hooks().leave(),
    insert: () => hooks().insert(),
    eject: () => hooks().ejectAndFeed(),
    'margin-release': () => dispatchEngineEvents(engine.releaseMargin()),
    spacing: (control) => {
      const value = Number(control.dataset.value);
      if (value === 1 || value === 1.5 || value === 2) engine.lineSpacing = value as LineSpacing;
      refreshPanel();
    },
    ribbon: (control) => {
      const color = control.dataset.color as RibbonColor;
      if (!ribbonSelectable(engine, color)) return;
      engine.ribbonColor = color;
      refreshPanel();
    },
    'sound-toggle': () => {
      soundOn = !soundOn;
      sound.setMasterVolume(soundOn ? settings.volume : 0);
      refreshPanel();
    },
    settings: openSettingsDialog,
    'export-menu': (_control, fromKeyboard) => exportMenu.toggle(fromKeyboard),
    'export-png': () => {
      exportMenu.hide();
      hooks().exportSheetPng(view.charWidth, settings.typeface);
    },
    'export-txt': () => {
      exportMenu.hide();
      hooks().exportSheetText();
    },
  };

  screen.addEventListener('click', (event) => {
    const control = (event.target as Element | null)?.closest<HTMLElement>('[data-act]');
    if (!control || !screen.contains(control) || (control as HTMLButtonElement).disabled) return;
    // a click the keyboard made (Enter, Space) has no pointer and reports no press count
    actions[control.dataset.act ?? '']?.(control, event.detail === 0);
  });

  mountPlatenKnob(view.knob, (direction, half) => {
    if (shown) dispatchEngineEvents(engine.platen(direction, half));
  });

  bindMachineKeys(machineKeyHandlers({ engine, sound, dispatch: (events, key) => dispatchEngineEvents(events, key), isTypewriterShown }));
  installTypewriterFocus(screen);

  window.addEventListener('resize', () => {
    if (shown) relayoutMachine();
  });

  const setShown = (next: boolean): void => {
    // a control of the screen keeps no focus once the screen is gone: the next keys belong to the screen in front
    if (!next && screen.contains(document.activeElement)) (document.activeElement as HTMLElement).blur();
    shown = next;
    screen.hidden = !next;
    document.body.classList.toggle('typewriter-screen', next);
    panels.hideBothPanels();
  };

  return {
    screen,
    engine,
    view,
    sound,
    settings,
    panels,
    statusLabel: top.status,
    isShown: isTypewriterShown,
    setShown,
    setWordsEjected: (words) => {
      wordsEjected = words;
    },
    setTexts: (bookName, crumbs) => {
      top.bookName.textContent = bookName;
      top.crumbs.textContent = crumbs;
    },
    setHintShown: (visible) => {
      hint.hidden = !visible;
    },
    dispatchEngineEvents: (events) => dispatchEngineEvents(events),
    relayoutMachine,
    autoEject,
    refreshPanel,
    openSettingsDialog,
    connect: (next) => {
      connected = next;
    },
  };
}
