// The document's main script: the application starts once the document has loaded. A
// failure to start rejects this module's evaluation, which the loader shows to the writer.
import { startApplication } from './controller';

await startApplication(document);
