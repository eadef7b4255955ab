// The document's main script. Until books and the library arrive, the document opens
// straight onto the typewriter with a fresh sheet in the machine. A failure to start
// rejects this module's evaluation, which the loader shows to the writer.
import { startTypewriterScreen } from './typewriter/typewriter-screen';

await startTypewriterScreen(document.getElementById('app') ?? document.body);
