#!/usr/bin/env node
// Serves build/web on the loopback interface: folioloom in Chromium, and the host's
// development mode (FOLIOLOOM_DEV_URL). Unknown paths fall back to index.html as in the host.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const webRoot = path.join(root, 'build', 'web');
const contentTypes = JSON.parse(readFileSync(path.join(root, 'scripts', 'content-types.json'), 'utf8'));
const port = Number(process.env.PORT ?? 4173);

async function fileAt(rel) {
  const file = path.resolve(webRoot, rel);
  if (file !== webRoot && !file.startsWith(webRoot + path.sep)) return null;
  try {
    return (await stat(file)).isFile() ? file : null;
  } catch {
    return null;
  }
}

const server = createServer(async (req, res) => {
  const rel = decodeURIComponent(new URL(req.url ?? '/', 'http://localhost').pathname).replace(/^\/+/, '');
  const file = (await fileAt(rel)) ?? (await fileAt(`${rel}.html`)) ?? (await fileAt(path.join(rel, 'index.html'))) ?? path.join(webRoot, 'index.html');
  try {
    const body = await readFile(file);
    res.writeHead(200, { 'content-type': contentTypes[path.extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store' });
    res.end(body);
  } catch {
    res.writeHead(500, { 'content-type': 'text/plain' });
    res.end(`folioloom is not built: run node scripts/build-ui.mjs\n`);
  }
});

server.listen(port, '127.0.0.1', () => {
  process.stdout.write(`folioloom is served at http://127.0.0.1:${port}/ (Ctrl+C stops it)\n`);
});
