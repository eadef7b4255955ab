export { LAST_FORMAT_KEY, rememberFormat, rememberedFormat } from './last-format';
export { radioGroup, type RadioGroup, type RadioOption } from './radio-group';
export {
  addBoundSaveButton,
  addSaveButton,
  boundSaveMenu,
  closeSaveMenu,
  isSaveMenuOpen,
  openBoundSaveMenu,
  openMachineSaveMenu,
  openSaveMenuKind,
  type BoundSaveHandlers,
  type MachineSaveHandlers,
  type SaveMenuKind,
} from './save-menu';
export { installSaveShortcut, isSaveShortcut, type SaveScreenKind, type SaveShortcutOptions } from './shortcut';
export { FORMAT_OPTIONS, SCOPE_OPTIONS, SaveMenuTexts, type SaveScope } from './texts';
