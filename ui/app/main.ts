// The document's main script. Until books and the library arrive, the document opens
// straight onto the typewriter with a fresh sheet in the machine.
import { startTypewriterScreen } from './typewriter/typewriter-screen';

const app = document.getElementById('app') ?? document.body;
void startTypewriterScreen(app).catch((error: unknown) => {
  const box = document.createElement('pre');
  box.className = 'start-failure';
  box.textContent = `folioloom could not start.\n\n${error instanceof Error ? error.message : String(error)}`;
  document.body.append(box);
});
