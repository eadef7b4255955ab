// The overlay layer every screen shows its boxes in, and the parts of a box.
export { createOverlayLayer, focusableIn, type OverlayLayer, type OverlayShowOptions } from './overlay-layer';
export { overlayActions, overlayBox, overlayButton, type OverlayButtonKind } from './overlay-box';
