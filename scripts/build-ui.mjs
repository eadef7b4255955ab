#!/usr/bin/env node
// Builds the interface document into build/web: the tree the host embeds and the
// browser build serves. Each library is its own module so that an export format's
// code is fetched only when the writer first exports in that format, and pako is
// shared by every library that deflates.
import { build } from 'esbuild';
import { spawnSync } from 'node:child_process';
import { cp, mkdir, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const out = path.join(root, 'build', 'web');
const outAssets = path.join(out, 'assets');
const args = new Set(process.argv.slice(2));

function step(message) {
  process.stdout.write(`[build-ui] ${message}\n`);
}

function typecheck() {
  step('type checking (tsc --noEmit, strict)');
  const tsc = path.join(root, 'node_modules', '.bin', 'tsc');
  const result = spawnSync(tsc, ['--noEmit', '-p', path.join(root, 'tsconfig.json')], { stdio: 'inherit' });
  if (result.status !== 0) throw new Error('type check failed');
}

/** Resolves bare imports of our shared libraries to the sibling modules in /assets/. */
function sharedModules(map) {
  return {
    name: 'shared-modules',
    setup(b) {
      const filter = new RegExp(`^(${Object.keys(map).map((k) => k.replace(/[/.@-]/g, '\\$&')).join('|')})$`);
      b.onResolve({ filter }, (a) => ({ path: a.path, namespace: 'shared-module' }));
      // A re-export shim rather than a plain external: CommonJS libraries `require` these,
      // and an ESM shim lets the bundler turn that require into a static import.
      b.onLoad({ filter: /.*/, namespace: 'shared-module' }, (a) => ({
        contents: `import * as m from ${JSON.stringify(map[a.path])};\nexport * from ${JSON.stringify(map[a.path])};\nexport default (m.default ?? m);\n`,
        loader: 'js',
        resolveDir: root,
      }));
      b.onResolve({ filter: /^\.\/[\w-]+\.js$/ }, (a) => (a.namespace === 'shared-module' ? { path: a.path, external: true } : undefined));
    },
  };
}

const common = {
  bundle: true,
  format: 'esm',
  platform: 'browser',
  target: ['es2022', 'chrome110', 'safari16'],
  minify: !args.has('--dev'),
  sourcemap: false,
  legalComments: 'none',
  logLevel: 'warning',
  charset: 'utf8',
};

// JSZip asks for Node's streams only to offer them when present; in the page there are none.
const noNodeStreams = {
  name: 'no-node-streams',
  setup(b) {
    b.onResolve({ filter: /^stream$/ }, () => ({ path: 'stream', namespace: 'absent' }));
    b.onLoad({ filter: /.*/, namespace: 'absent' }, () => ({ contents: 'module.exports = {};', loader: 'js' }));
  },
};

async function bundle(entry, outfile, shared = {}) {
  await build({
    ...common,
    entryPoints: [entry],
    outfile: path.join(outAssets, outfile),
    plugins: [noNodeStreams, ...(Object.keys(shared).length ? [sharedModules(shared)] : [])],
  });
}

async function bundleScripts() {
  step('bundling scripts');
  const pako = { pako: './pako.js' };
  // Libraries: one module each.
  await bundle(path.join(root, 'scripts/lib-entries/pako.js'), 'pako.js');
  await bundle(path.join(root, 'scripts/lib-entries/jszip.js'), 'jszip.js', pako);
  await bundle(path.join(root, 'scripts/lib-entries/pdf-lib.js'), 'pdf-lib.js', pako);
  await bundle(path.join(root, 'scripts/lib-entries/fontkit.js'), 'fontkit.js', pako);
  await bundle(path.join(root, 'scripts/lib-entries/docx.js'), 'docx.js');
  await bundle(path.join(root, 'scripts/lib-entries/sortable.js'), 'sortable.js');
  // Export modules, loaded on first use.
  const libs = { 'pdf-lib': './pdf-lib.js', '@pdf-lib/fontkit': './fontkit.js', docx: './docx.js', jszip: './jszip.js', pako: './pako.js' };
  await bundle(path.join(root, 'ui/export/pdf-module.ts'), 'export-pdf.js', libs);
  await bundle(path.join(root, 'ui/export/docx-module.ts'), 'export-docx.js', libs);
  await bundle(path.join(root, 'ui/export/epub-module.ts'), 'export-epub.js', libs);
  // The loader and the main script.
  await bundle(path.join(root, 'ui/app/module-loader.ts'), 'loader.js');
  await bundle(path.join(root, 'ui/app/main.ts'), 'main.js', { sortablejs: './sortable.js' });
}

async function concatStyles() {
  step('style sheet');
  const dir = path.join(root, 'assets', 'styles');
  if (!existsSync(dir)) throw new Error('assets/styles is missing');
  const files = (await readdir(dir)).filter((f) => f.endsWith('.css')).sort();
  const { grainStyles } = await import(path.join(root, 'scripts/assets/grain.mjs'));
  const { paperShadowStyles } = await import(path.join(root, 'scripts/assets/paper-shadow.mjs'));
  const parts = [
    `/* the desk's and the paper's grain (scripts/assets/grain.mjs) */\n${grainStyles()}`,
    `/* the paper's shadow (scripts/assets/paper-shadow.mjs) */\n${paperShadowStyles()}`,
  ];
  for (const f of files) parts.push(`/* ${f} */\n${await readFile(path.join(dir, f), 'utf8')}`);
  await writeFile(path.join(outAssets, 'style.css'), parts.join('\n'));
}

async function copyStatic() {
  step('document, site files and images');
  await cp(path.join(root, 'assets', 'index.html'), path.join(out, 'index.html'));
  const site = path.join(root, 'assets', 'site');
  if (existsSync(site)) await cp(site, out, { recursive: true });
  const images = path.join(root, 'assets', 'images');
  if (existsSync(images)) {
    for (const f of await readdir(images)) if (f.endsWith('.svg')) await cp(path.join(images, f), path.join(outAssets, f));
  }
}

async function writeMedia() {
  step('fonts');
  const fonts = await import(path.join(root, 'scripts/assets/fonts.mjs'));
  await fonts.writeFonts(outAssets);
  step('sounds');
  const sounds = await import(path.join(root, 'scripts/assets/sounds.mjs'));
  await mkdir(path.join(outAssets, 'sounds'), { recursive: true });
  await sounds.writeSounds(path.join(outAssets, 'sounds'));
  await cp(path.join(root, 'assets', 'sounds', 'README.md'), path.join(outAssets, 'sounds', 'README.md'));
}

async function countEntries(dir) {
  let n = 0;
  for (const e of await readdir(dir, { withFileTypes: true })) {
    n += e.isDirectory() ? await countEntries(path.join(dir, e.name)) : 1;
  }
  return n;
}

async function main() {
  const started = Date.now();
  if (!args.has('--no-typecheck')) typecheck();
  await rm(out, { recursive: true, force: true });
  await mkdir(outAssets, { recursive: true });
  await bundleScripts();
  await concatStyles();
  await copyStatic();
  await writeMedia();
  step(`done: ${await countEntries(out)} files in ${path.relative(root, out)} (${Date.now() - started} ms)`);
}

main().catch((err) => {
  process.stderr.write(`[build-ui] failed: ${err instanceof Error ? err.message : String(err)}\n`);
  process.exit(1);
});
