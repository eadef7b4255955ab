/**
 * Runs `run` once the page is idle, at the latest after `withinMs`; where the page cannot
 * tell when it is idle, after `otherwiseMs`. Returns what cancels it.
 */
export function whenIdle(run: () => void, withinMs: number, otherwiseMs: number): () => void {
  if (typeof requestIdleCallback === 'function') {
    const handle = requestIdleCallback(run, { timeout: withinMs });
    return () => cancelIdleCallback(handle);
  }
  const handle = setTimeout(run, otherwiseMs);
  return () => clearTimeout(handle);
}
