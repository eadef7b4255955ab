import type { StorageBackend } from './backend';
import { readChecksums } from './housekeeping';
import { encodeCompact } from './json-encoding';
import { DataFiles, dataPath } from './layout';
import type { SheetFacts } from './mirror-format';
import { readText, soundRecord } from './record-files';
import { idAt, mapAt, numberAt, objectAt, textAt, type Shape } from './record-shapes';

// The sheet summary of a book (`.clattern/sheet-summary.json`): the facts and the text
// of every sheet, with the hash of the record file they were taken from. It is what the
// book screen, the mirror, statistics and search read instead of a thousand records.
// The records stay the truth: an entry counts only while its record is listed and the
// checksum index (which every write of the program updates) names the same hash; the
// file is rebuilt from the records whenever it is missing, damaged or stale.

const SUMMARY_FORMAT = 1;

interface SummaryFile {
  format: number;
  sheets: Record<string, SheetFacts & { sha256: string }>;
}

const nullableText = (value: unknown, where: string) => (value === null ? null : textAt(value, where));

const entryShape: Shape<SheetFacts> = (value, where) => {
  const entry = objectAt(value, where);
  idAt(entry.id, `${where}.id`);
  numberAt(entry.createdAt, `${where}.createdAt`);
  if (entry.completedAt !== null) numberAt(entry.completedAt, `${where}.completedAt`);
  nullableText(entry.sceneId, `${where}.sceneId`);
  nullableText(entry.stackId, `${where}.stackId`);
  textAt(entry.text, `${where}.text`);
  textAt(entry.sha256, `${where}.sha256`, 64);
  return entry as unknown as SheetFacts;
};

const summaryShape: Shape<SummaryFile> = (value, where) => {
  const summary = objectAt(value, where);
  if (summary.format !== SUMMARY_FORMAT) throw new Error(`${where}.format is not ${SUMMARY_FORMAT}`);
  mapAt(summary.sheets, `${where}.sheets`, entryShape);
  return summary as unknown as SummaryFile;
};

export function summaryPath(folder: string): string {
  return dataPath(folder, DataFiles.sheetSummary);
}

/**
 * The entries of the summary that still describe their records: listed in the sheets
 * folder, and with the hash the checksum index holds for the record when it holds one.
 * A missing or damaged summary has none.
 */
export async function currentSummary(fs: StorageBackend, folder: string, listed: ReadonlySet<string>): Promise<SheetFacts[]> {
  const path = summaryPath(folder);
  if (!(await fs.exists(path))) return [];
  const summary = soundRecord(await readText(fs, path), summaryShape);
  if (!summary) return [];
  const written = (await readChecksums(fs, folder)).files;
  const current: SheetFacts[] = [];
  for (const [id, entry] of Object.entries(summary.sheets)) {
    if (entry.id !== id || !listed.has(`${id}.json`)) continue;
    const recorded = written[dataPath(folder, 'sheets', `${id}.json`)];
    if (recorded === undefined || recorded === entry.sha256) current.push(entry);
  }
  return current;
}

/** Writes the summary of the facts whose record hash is known; a plain write, as it is derived. */
export async function writeSummary(fs: StorageBackend, folder: string, facts: Iterable<SheetFacts>): Promise<void> {
  const sheets: SummaryFile['sheets'] = {};
  for (const fact of facts) if (fact.sha256) sheets[fact.id] = { ...fact, sha256: fact.sha256 };
  await fs.write(summaryPath(folder), encodeCompact({ format: SUMMARY_FORMAT, sheets }));
}
