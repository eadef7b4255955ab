// Kills a writer's session (save-child.ts and its command runner) at random moments
// while it saves, then opens the book as the next session would and checks it: the book
// opens, an interrupted save is reported, every sheet holds a text it was saved with (the
// last one saved, or the one being saved when the kill came), and the next save succeeds.
import { build } from 'esbuild';
import { spawn } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { HostCommandBackend } from '../host-backend';
import { LibraryStore } from '../library-store';
import { textOfSheet } from '../mirror-format';
import { versionSheetText, versionText } from './kill-loop-text';
import { makeTempDir, removeTempDir, startWsRunner, wsRunnerPath } from './ws-runner';
import { isStoreNotice } from '../store-notices';

// run from a bundle (the benchmarks), the sources are found from the checkout
const repoRoot = process.env.FOLIOLOOM_REPO ?? path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const SHEETS = 8;

export interface KillLoopResult {
  tried: number;
  failures: string[];
}

async function bundleChild(): Promise<{ file: string; dispose(): Promise<void> }> {
  const dir = await mkdtemp(path.join(path.join(repoRoot, 'build'), 'kill-child-'));
  const file = path.join(dir, 'save-child.mjs');
  await build({
    entryPoints: [path.join(repoRoot, 'ui/storage/test-support/save-child.ts')],
    outfile: file,
    bundle: true,
    platform: 'node',
    format: 'esm',
    target: 'node20',
    packages: 'external',
    logLevel: 'warning',
  });
  return { file, dispose: () => rm(dir, { recursive: true, force: true }) };
}

/** Runs the child until it is ready, then kills it and its runner after a random delay; returns its last lines. */
interface Session {
  saving: Map<string, string>;
  saved: Map<string, string>;
  /** Why the session ended by itself (it could not open or save the book), or null when it was killed. */
  ended: string | null;
}

function runAndKill(child: string, root: string, bookId: string, seed: number, delayMs: number): Promise<Session> {
  return new Promise((resolve) => {
    const proc = spawn(process.execPath, [child, root, bookId, String(seed)], {
      detached: true,
      stdio: ['ignore', 'pipe', 'pipe'],
      env: { ...process.env, FOLIOLOOM_WS_RUNNER: wsRunnerPath() },
    });
    const saving = new Map<string, string>();
    const saved = new Map<string, string>();
    let stderr = '';
    proc.stderr.on('data', (chunk: Buffer) => (stderr += chunk.toString()));
    let killed = false;
    createInterface({ input: proc.stdout }).on('line', (line) => {
      const [word, id, version] = line.split(' ');
      if (word === 'ready') {
        setTimeout(() => {
          killed = true;
          try {
            process.kill(-proc.pid!, 'SIGKILL');
          } catch {
            // gone already
          }
        }, delayMs);
      } else if (word === 'saving') saving.set(id!, version!);
      else if (word === 'saved') {
        saved.set(id!, version!);
        saving.delete(id!);
      }
    });
    proc.on('exit', () => {
      const ended = killed ? null : (stderr.split('\n').find((line) => /Error/.test(line)) ?? stderr.slice(0, 200));
      // the runner may outlive the child by a moment; its group was killed together
      setTimeout(() => resolve({ saving, saved, ended }), 50);
    });
  });
}

/** Whether the files on disk show an interrupted save that the next opening has to report: its marker is left. */
async function interruptedOnDisk(root: string, folder: string): Promise<boolean> {
  return (await readFile(path.join(root, folder, '.clattern', 'pending.json'), 'utf8').catch(() => null)) !== null;
}

export async function killLoop(kills: number, options: { seed?: number; maxDelayMs?: number; log?: (line: string) => void } = {}): Promise<KillLoopResult> {
  const runner = startWsRunner({ recordCalls: false });
  const root = await makeTempDir('folioloom-kill-');
  const child = await bundleChild();
  const failures: string[] = [];
  let seed = options.seed ?? 7;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  try {
    const backend = new HostCommandBackend(root, runner.invoke);
    const setup = await LibraryStore.openWith(backend, () => undefined, { focusTarget: null });
    const book = await setup.createBook('Killed');
    const ids: string[] = [];
    const expected = new Map<string, Set<string>>();
    for (let i = 0; i < SHEETS; i++) {
      const id = `${String(i + 1).repeat(8)}-0000-4000-8000-000000000000`;
      const now = Date.now();
      await setup.saveSheet('Killed', { id, createdAt: now, completedAt: now, sheet: versionText(id, 'start'), machine: null, sceneId: null, variantOf: null, ejectedAt: now, stackId: null });
      ids.push(id);
      expected.set(id, new Set(['start']));
    }
    const opened = (await setup.loadBook(book.id))!;
    opened.order.unsorted = ids;
    await setup.saveOpenBook({ bookToSave: () => opened });
    setup.close();

    for (let k = 0; k < kills; k++) {
      const delay = Math.floor(random() * (options.maxDelayMs ?? 1500));
      const { saving, saved, ended } = await runAndKill(child.file, root, book.id, k + 1, delay);
      for (const [id, version] of saved) expected.set(id, new Set([version]));
      for (const [id, version] of saving) expected.get(id)!.add(version);
      const mustReport = await interruptedOnDisk(root, 'Killed');
      const reports: unknown[] = [];
      const fail = (what: string) => failures.push(`kill ${k + 1} after ${delay} ms: ${what}`);
      if (ended !== null) fail(`the next session could not work on the book: ${ended}`);
      try {
        const store = await LibraryStore.openWith(backend, (problem) => reports.push(problem), { focusTarget: null });
        const open = await store.loadBook(book.id);
        if (!open) {
          fail('the book does not open');
          continue;
        }
        const unfinished = reports.some((problem) => isStoreNotice(problem) && problem.kind === 'interrupted-save');
        if (mustReport && !unfinished) fail('the interrupted save was not reported');
        for (const id of ids) {
          const sheet = await store.loadSheet('Killed', id).catch((failure: unknown) => String(failure));
          if (!sheet || typeof sheet === 'string') {
            fail(`sheet ${id.slice(0, 8)} is missing: ${sheet}`);
            continue;
          }
          const text = textOfSheet(sheet);
          const versions = [...expected.get(id)!];
          if (!versions.some((version) => text === versionSheetText(id, version))) {
            fail(`sheet ${id.slice(0, 8)} holds neither of ${versions.join(', ')}: ${JSON.stringify(text.slice(0, 60))}`);
          }
        }
        // the next save succeeds and is what the next opening finds
        const id = ids[k % ids.length]!;
        const version = `after-${k}`;
        const current = (await store.loadSheet('Killed', id))!;
        await store.saveSheet('Killed', { ...current, sheet: versionText(id, version) });
        open.order.unsorted = ids;
        await store.saveOpenBook({ bookToSave: () => open });
        store.close();
        expected.set(id, new Set([version]));
        const check = await LibraryStore.openWith(backend, () => undefined, { focusTarget: null });
        await check.loadBook(book.id);
        const back = await check.loadSheet('Killed', id);
        check.close();
        if (!back || textOfSheet(back) !== versionSheetText(id, version)) fail('the save after the kill did not hold');
      } catch (failure) {
        fail(`${failure instanceof Error ? `${failure.name}: ${failure.message}` : String(failure)}`);
      }
      options.log?.(`kill ${k + 1}/${kills} after ${delay} ms: ${failures.length} failure(s) so far`);
    }
  } finally {
    await child.dispose();
    await runner.close();
    await removeTempDir(root);
  }
  return { tried: kills, failures };
}
