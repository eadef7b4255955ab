// The document's first script. It starts the main script and loads the export modules
// on first use, so that the PDF, DOCX and EPUB libraries cost nothing until the writer
// exports in that format. Each module is fetched at most once per run.

export type ModuleName = 'export-pdf' | 'export-docx' | 'export-epub' | 'opener';

const pending = new Map<ModuleName, Promise<unknown>>();

/** Loads `/assets/<name>.js` once; a failed load is forgotten so that a later call may retry. */
export function loadModule<T>(name: ModuleName): Promise<T> {
  let loading = pending.get(name);
  if (!loading) {
    loading = import(/* @vite-ignore */ new URL(`./${name}.js`, import.meta.url).href);
    loading.catch(() => pending.delete(name));
    pending.set(name, loading);
  }
  return loading as Promise<T>;
}

function showStartFailure(error: unknown): void {
  const box = document.createElement('pre');
  box.className = 'start-failure';
  box.textContent = `folioloom could not start.\n\n${error instanceof Error ? error.message : String(error)}`;
  document.body.append(box);
}

// The main script imports this module by the same address, so the browser evaluates it once:
// the application starts exactly once.
import(/* @vite-ignore */ new URL('./main.js', import.meta.url).href).catch(showStartFailure);
