// The document's first script: it starts the main script, and shows the writer why when
// the program could not start. The export writers load beside the main script on first use
// (the save handlers import them by address), so that their libraries cost nothing until then.

function showStartFailure(error: unknown): void {
  const box = document.createElement('pre');
  box.className = 'start-failure';
  box.textContent = `folioloom could not start.\n\n${error instanceof Error ? error.message : String(error)}`;
  document.body.append(box);
}

import(/* @vite-ignore */ new URL('./main.js', import.meta.url).href).catch(showStartFailure);
