export { DESK_HINT_END, DESK_HINT_START, NOTE_HEADER, renderDeskView } from './desk-view';
export { deskExtent, findLinkTarget, linkPath, nearestPort, portPoint, scrollToShow, uprightBox, type LinkTarget, type Point } from './geometry';
export { parseTags, UNLINKED } from './sticker-menu';
