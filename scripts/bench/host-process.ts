// The memory of a program and of every process it started, read from /proc: what the
// start-up and typing benchmarks report as the program's footprint.
import { readdirSync, readFileSync } from 'node:fs';

/** The process and every process started under it, by walking the parent links in /proc. */
export function processTree(root: number): number[] {
  const children = new Map<number, number[]>();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      const list = children.get(parent) ?? [];
      list.push(Number(name));
      children.set(parent, list);
    } catch {
      // The process ended while we looked.
    }
  }
  const tree: number[] = [];
  const visit = (pid: number): void => {
    tree.push(pid);
    for (const child of children.get(pid) ?? []) visit(child);
  };
  visit(root);
  return tree;
}

/** PSS and threads summed over the tree; without the root itself when it is only a launcher (the WebDriver server). */
export function memoryOf(root: number, includeRoot = true): { pssMiB: number; processes: number; threads: number } {
  let pssKiB = 0;
  let threads = 0;
  let processes = 0;
  for (const pid of processTree(root)) {
    if (pid === root && !includeRoot) continue;
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      pssKiB += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      threads += Number(/^Threads:\s+(\d+)/m.exec(status)?.[1] ?? 0);
      processes++;
    } catch {
      // The process ended while we looked.
    }
  }
  return { pssMiB: pssKiB / 1024, processes, threads };
}
