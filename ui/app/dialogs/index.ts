export { openAboutOverlay } from './about';
export { openDeskSettingsOverlay } from './desk-settings';
export { openWebsite } from './url-opener';
