// The memory of a program and of every process it started, read from /proc: what the
// start-up and typing benchmarks report as the program's footprint.
import { readFileSync } from 'node:fs';
import { processTree } from '../../tests/host/process-tree';

export { processTree };

export interface ProcessMemory {
  name: string;
  pssMiB: number;
  threads: number;
}

/** Each process of the tree with its PSS; without the root itself when it is only a launcher (the WebDriver server). */
export function memoryByProcess(root: number, includeRoot = true): ProcessMemory[] {
  const list: ProcessMemory[] = [];
  for (const pid of processTree(root)) {
    if (pid === root && !includeRoot) continue;
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      list.push({
        name: /^Name:\s+(\S+)/m.exec(status)?.[1] ?? String(pid),
        pssMiB: Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0) / 1024,
        threads: Number(/^Threads:\s+(\d+)/m.exec(status)?.[1] ?? 0),
      });
    } catch {
      // The process ended while we looked.
    }
  }
  return list;
}

/** PSS and threads summed over the tree, as `memoryByProcess` reads them. */
export function memoryOf(root: number, includeRoot = true): { pssMiB: number; processes: number; threads: number } {
  const list = memoryByProcess(root, includeRoot);
  return {
    pssMiB: list.reduce((sum, p) => sum + p.pssMiB, 0),
    processes: list.length,
    threads: list.reduce((sum, p) => sum + p.threads, 0),
  };
}

/** "name 12 MiB, …" for a line of a report. */
export function describeMemory(list: ProcessMemory[]): string {
  const total = list.reduce((sum, p) => sum + p.pssMiB, 0);
  return `${total.toFixed(0)} MiB (${list.map((p) => `${p.name} ${p.pssMiB.toFixed(0)}`).join(', ')})`;
}

/** The resident set of one process in MiB, or 0 once it has gone. */
export function residentMiB(pid: number): number {
  try {
    const match = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return match ? Number(match[1]) / 1024 : 0;
  } catch {
    return 0;
  }
}

/** Samples the processes' resident memory every 10 ms while `run` works; returns the run's result and the peak. */
export async function withPeakMemory<T>(pids: number[], run: () => Promise<T>): Promise<{ result: T; peakMiB: number }> {
  let peak = 0;
  const timer = setInterval(() => {
    peak = Math.max(peak, pids.reduce((sum, pid) => sum + residentMiB(pid), 0));
  }, 10);
  try {
    return { result: await run(), peakMiB: peak };
  } finally {
    clearInterval(timer);
  }
}
