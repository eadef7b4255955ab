import type { StorageBackend } from './backend';
import { listFilesRecursive } from './housekeeping';
import { DATA_FOLDER, DataFiles, dataPath, TRASH_FOLDER } from './layout';
import { gitExportReadme } from './mirror-format';

const EXPORT_README = 'README.md';

/** Copies the book's Markdown flat into the data folder, for a repository or Obsidian Git. */
export async function exportForGit(backend: StorageBackend, book: string): Promise<void> {
  const target = dataPath(book, DataFiles.gitExport);
  await backend.mkdir(target);
  await backend.write(`${target}/${EXPORT_README}`, gitExportReadme(book));
  for (const path of await listFilesRecursive(backend, book)) {
    if (!path.endsWith('.md') || path.includes(TRASH_FOLDER) || path.includes(`/${DATA_FOLDER}/`)) continue;
    const flat = path.slice(book.length + 1).replace(/[/\\]/g, '__');
    // the book's own README would land on the export's README and replace it; it is
    // generated text, not the writer's, so the export keeps its own
    if (flat === EXPORT_README) continue;
    await backend.write(`${target}/${flat}`, await backend.read(path));
  }
}
