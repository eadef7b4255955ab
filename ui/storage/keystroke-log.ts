// The open book's keystroke log: what the writer typed since the last save of the sheet
// in the machine, appended a few times a second, so that a crash costs at most the typing
// of the last moment instead of everything since the last save. A save of a sheet folds
// the log: a fold line goes in first, then the record is written, then the log is
// written again with only what the record does not hold. All of it runs one step after
// the other in the log's own chain; the writer's keys never wait for it.
import type { SheetRecord } from '../model';
import type { StorageBackend } from './backend';
import { setAside } from './book-files';
import { contentHash } from './hashing';
import { encodeLine, isFold, linesBySheet, mergeChanges, parseLog, replaySheet, type ChangeLine, type KeystrokeChange, type LogLine, type StoredSheet } from './keystroke-entries';
import { dataPath, DataFiles } from './layout';
import { persistError } from './persist-error';
import { readText } from './record-files';
import type { SheetFiles } from './sheet-files';
import { readSheet, saveSheet, sheetPath } from './sheet-files';

/** Lines the log holds before they are merged into one per sheet: a log no save folds stays small. */
export const LOG_MERGE_LINES = 120;

export function keystrokeLogPath(folder: string): string {
  return dataPath(folder, DataFiles.keystrokes);
}

/** A save of a sheet as the log sees it: the record's hash comes before it is written. */
export type SheetWrite = (beforeWrite: (sha256: string) => Promise<void>) => Promise<void>;

export interface KeystrokeLog {
  readonly folder: string;
  /** Hands over a change of a sheet; the number it gets orders it among the others. */
  record(sheetId: string, change: KeystrokeChange): number;
  /** The number of the last change handed over; 0 before any. */
  readonly lastSeq: number;
  /**
   * A save of a sheet: the changes of it up to `typedUpTo` are in the record written
   * (all handed over so far when not given).
   */
  folding(sheetId: string, typedUpTo: number | undefined, write: SheetWrite): Promise<void>;
  /** Waits for every step handed to the log so far. */
  settled(): Promise<void>;
}

export interface KeystrokeLogDeps {
  fs: StorageBackend;
  folder: string;
  report(failure: unknown): void;
}

async function storedHash(fs: StorageBackend, folder: string, sheetId: string): Promise<string | null> {
  const path = sheetPath(folder, sheetId);
  if (!(await fs.exists(path))) return null;
  return contentHash(await readText(fs, path));
}

export function createKeystrokeLog({ fs, folder, report }: KeystrokeLogDeps): KeystrokeLog {
  const path = keystrokeLogPath(folder);
  let failing = false;
  /** Lines in the file now, in order. */
  let lines: LogLine[] = [];
  const bases = new Map<string, string | null>();
  let seq = 0;
  let chain: Promise<void> = Promise.resolve();

  const step = <T>(work: () => Promise<T>): Promise<T> => {
    const run = chain.then(work);
    chain = run.then(
      () => undefined,
      () => undefined,
    );
    return run;
  };

  const baseOf = async (sheetId: string): Promise<string | null> => {
    if (!bases.has(sheetId)) bases.set(sheetId, await storedHash(fs, folder, sheetId));
    return bases.get(sheetId)!;
  };

  const rewrite = async (): Promise<void> => {
    await fs.write(path, lines.map(encodeLine).join(''));
  };

  const append = async (line: LogLine): Promise<void> => {
    lines.push(line);
    // a fold line stays as written: it is what tells a record written after it from an older one
    if (lines.length > LOG_MERGE_LINES && !isFold(line)) {
      lines = mergeChanges(lines);
      await rewrite();
      return;
    }
    await fs.append(path, encodeLine(line), { startLine: true });
  };

  return {
    folder,
    get lastSeq() {
      return seq;
    },
    record(sheetId, change) {
      const number = ++seq;
      const at = Date.now();
      void step(async () => {
        const line: ChangeLine = { sheet: sheetId, base: await baseOf(sheetId), seq: number, at, rows: change.rows };
        if (change.cells) line.cells = change.cells;
        if (change.machine) line.machine = change.machine;
        await append(line);
        failing = false;
      }).catch((failure: unknown) => {
        // appends come a few times a second: a folder gone or a full drive is told once, not
        // again with every append while it lasts (the regular saves tell it as well)
        if (failing) return;
        failing = true;
        report(failure);
      });
      return number;
    },
    folding(sheetId, typedUpTo, write) {
      const upTo = typedUpTo ?? seq;
      return step(async () => {
        const pending = lines.some((line) => line.sheet === sheetId && !isFold(line));
        const written: { hash: string | null } = { hash: null };
        await write(async (sha256) => {
          written.hash = sha256;
          if (pending) await append({ sheet: sheetId, base: await baseOf(sheetId), seq: upTo, fold: sha256 });
        });
        const hash = written.hash;
        if (hash === null) return;
        bases.set(sheetId, hash);
        if (!pending) return;
        lines = lines
          .filter((line) => line.sheet !== sheetId || (!isFold(line) && line.seq > upTo))
          .map((line) => (line.sheet === sheetId ? { ...line, base: hash } : line));
        await rewrite();
      });
    },
    settled: () => step(async () => undefined),
  };
}

/**
 * A log left by a run that ended without folding it, brought onto its sheets before the
 * book is written to in any other way: typing the records lack is saved into them (the
 * record before it kept as a revision), a log that does not belong to the records as
 * they are is set aside in the book's trash and named. Returns the sheets that got typing back.
 */
export async function replayKeystrokeLog(files: SheetFiles, folder: string): Promise<string[]> {
  const path = keystrokeLogPath(folder);
  if (!(await files.fs.exists(path))) return [];
  const text = await readText(files.fs, path);
  if (text === '') return [];
  const { lines } = parseLog(text);
  const recovered: string[] = [];
  const foreign: string[] = [];
  for (const [sheetId, sheetLines] of linesBySheet(lines)) {
    const stored = await storedSheet(files, folder, sheetId);
    const replay = replaySheet(sheetId, sheetLines, stored);
    if (replay.kind === 'newer') {
      await saveSheet(files, folder, replay.record);
      recovered.push(sheetId);
    } else if (replay.kind === 'foreign') {
      foreign.push(`sheet ${sheetId}: ${replay.why}`);
    }
  }
  if (foreign.length > 0) {
    const damage = persistError(path, undefined, { human: `the typing log does not belong to the book's sheets (${foreign.join('; ')})` });
    await setAside(files, folder, path, damage, 'the typing it holds was not put onto any sheet');
  } else {
    await files.fs.write(path, '');
  }
  return recovered;
}

async function storedSheet(files: SheetFiles, folder: string, sheetId: string): Promise<StoredSheet | null> {
  const path = sheetPath(folder, sheetId);
  if (!(await files.fs.exists(path))) return null;
  const text = await readText(files.fs, path);
  const record: SheetRecord | null = await readSheet(files, folder, sheetId);
  if (!record) return null;
  return { record, hash: await contentHash(text) };
}
