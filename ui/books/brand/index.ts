// The product's marks as the screens show them.
export { brandLockup, lockupSource, type LockupKind } from './lockup';
export { makersBadge, MAKERS_CREDIT, WEBSITE } from './makers-badge';
