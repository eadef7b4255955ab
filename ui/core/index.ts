// What the rest of the interface may use of the typewriter core.
export {
  DEFAULT_SHEET_ROWS,
  PageGrid,
  SHEET_COLS,
  copyStrike,
  sheetText,
  type GridEntry,
  type PageGridJSON,
  type Strike,
  type StrikeColor,
} from './grid';
export { inkOpacity, rhythmWeight, strikeJitter, type Jitter } from './imperfection';
export type { EngineEvent, EngineEventOf, EngineEventType, PlatenDirection } from './events';
export {
  BELL_COLS_BEFORE_MARGIN,
  END_PAGE_DRIFT_PER_ROW,
  LOOSE_ROWS,
  MARGIN_RELEASE_COLS,
  MIN_PAGE_ROWS,
  RIBBON_WEAR_PER_STRIKE,
  TypewriterEngine,
  type EjectedSheet,
  type LineSpacing,
  type MachineSnapshot,
  type PrintMode,
  type RibbonColor,
} from './engine';
export { bindMachineKeys, isExcludedKeyContext, isPrintableKey, isTabKey, type MachineKeyHandlers } from './keys';
export {
  DEFAULT_MACHINE_SETTINGS,
  MACHINE_SETTINGS_KEY,
  MAX_MACHINE_ZOOM,
  MIN_MACHINE_ZOOM,
  applyMachineSettings,
  browserLocalStorage,
  loadMachineSettings,
  normalizePrintMode,
  ribbonSelectable,
  saveMachineSettings,
  type MachineSettings,
  type SettingsStorage,
} from './settings';
export {
  DEFAULT_TYPEFACE,
  TYPEFACES,
  isCyrillic,
  isTypefaceKey,
  publishTypeface,
  typefaceFont,
  type Typeface,
  type TypefaceKey,
} from './typefaces';
export {
  DEFAULT_MASTER_VOLUME,
  KEY_SAMPLES,
  SOUND_SAMPLES,
  SoundEngine,
  createBrowserAudioContext,
  fetchSoundSample,
  isOuterKey,
  soundSampleUrl,
  type KeySampleName,
  type PlayOptions,
  type SampleName,
  type SoundContext,
  type SoundEngineOptions,
} from './sound';
export { installInputOrder, type InputOrder } from './input-order';
