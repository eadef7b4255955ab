// What the machine's fixed parts show for a carriage position: derived from the engine
// after every batch of events, so the scene keeps no state of its own.

export interface CarriagePosition {
  readonly col: number;
  readonly leftMargin: number;
  readonly rightMargin: number;
  readonly hasPaper: boolean;
  readonly marginReleased: boolean;
}

export interface ChromeState {
  bellLit: boolean;
  /** The callout's text, or null while it is hidden. */
  callout: string | null;
  rightStopStruck: boolean;
  rightStopReleased: boolean;
  holderStruck: boolean;
}

/** The zone lights eight columns before the margin, where the bell rings. */
export const BELL_COLUMNS = 8;

export function calloutText(columnsLeft: number): string {
  return columnsLeft === 0 ? 'stop' : `ding \u00b7 ${columnsLeft} to margin`;
}

export function chromeStateFor(m: CarriagePosition): ChromeState {
  const atMargin = m.hasPaper && m.col >= m.rightMargin;
  const columnsLeft = m.rightMargin - m.col;
  return {
    bellLit: m.hasPaper && m.col >= m.rightMargin - BELL_COLUMNS,
    callout: m.hasPaper && columnsLeft >= 0 && columnsLeft < BELL_COLUMNS ? calloutText(columnsLeft) : null,
    rightStopStruck: atMargin,
    rightStopReleased: m.marginReleased,
    holderStruck: atMargin && !m.marginReleased,
  };
}
