// The page bridge of the desktop host. Everything that talks to the host goes through
// an `invoke` function, so the same code runs against the host's own command code in
// tests (a command-line runner) and against the window's bridge in the product.

import type { HostCommand } from './host-commands';

export type HostInvoke = (command: HostCommand, args?: Record<string, unknown>) => Promise<unknown>;

interface HostBridge {
  invoke: HostInvoke;
}

function bridge(): HostBridge | null {
  const candidate = (globalThis as { folioloomHost?: unknown }).folioloomHost;
  if (candidate && typeof (candidate as HostBridge).invoke === 'function') return candidate as HostBridge;
  return null;
}

export function isDesktopHost(): boolean {
  return bridge() !== null;
}

/** The host's invoke bound to the page bridge, or null in a plain browser. */
export function currentHost(): HostInvoke | null {
  const found = bridge();
  if (!found) return null;
  return (command, args = {}) => found.invoke(command, args);
}
