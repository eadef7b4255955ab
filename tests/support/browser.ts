// Headless Chromium for tests and benchmarks: the built interface (build/web) is served
// from memory through request interception, so no port is opened and every test sees
// exactly the files the host would embed. A fixture entry can be bundled on the fly
// to exercise one module in a real DOM.
import { readFile, stat } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';

// Benchmarks run this file bundled elsewhere; they name the checkout through FOLIOLOOM_REPO.
export const repoRoot = process.env.FOLIOLOOM_REPO ?? path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const webRoot = path.join(repoRoot, 'build', 'web');
export const origin = 'http://localhost:4173';
const chromiumPath = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';

import contentTypesJson from '../../scripts/content-types.json';

const contentTypes: Record<string, string> = contentTypesJson;

export function contentTypeFor(file: string): string {
  return contentTypes[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
}

export async function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
}

export interface PageOptions {
  /** A TypeScript module to bundle and serve as /__fixture.js. */
  fixture?: string;
  /** The document served at /__fixture.html; it should load /__fixture.js. */
  fixtureHtml?: string;
  viewport?: { width: number; height: number };
}

async function serveFile(file: string): Promise<{ body: Buffer; contentType: string } | null> {
  try {
    if (!(await stat(file)).isFile()) return null;
    return { body: await readFile(file), contentType: contentTypeFor(file) };
  } catch {
    return null;
  }
}

export async function bundleFixture(entry: string): Promise<string> {
  const result = await build({
    entryPoints: [path.resolve(repoRoot, entry)],
    bundle: true,
    format: 'esm',
    target: 'es2022',
    write: false,
    sourcemap: 'inline',
    logLevel: 'silent',
  });
  return result.outputFiles[0]!.text;
}

const defaultFixtureHtml = `<!doctype html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="/assets/style.css"></head>
<body><script type="module" src="/__fixture.js"></script></body></html>`;

/** Opens a page in a fresh context; the built interface answers every request under `origin`. */
export async function openPage(browser: Browser, route = '/', options: PageOptions = {}): Promise<{ context: BrowserContext; page: Page }> {
  if (!existsSync(path.join(webRoot, 'index.html'))) {
    throw new Error(`the interface is not built: ${webRoot} is missing (run node scripts/build-ui.mjs)`);
  }
  const context = await browser.newContext({ viewport: options.viewport ?? { width: 1280, height: 800 } });
  const fixtureJs = options.fixture ? await bundleFixture(options.fixture) : null;
  await context.route(`${origin}/**`, async (request) => {
    const url = new URL(request.request().url());
    if (url.pathname === '/__fixture.js' && fixtureJs !== null) {
      return request.fulfill({ body: fixtureJs, contentType: contentTypes['.js'] });
    }
    if (url.pathname === '/__fixture.html') {
      return request.fulfill({ body: options.fixtureHtml ?? defaultFixtureHtml, contentType: contentTypes['.html'] });
    }
    const rel = decodeURIComponent(url.pathname).replace(/^\/+/, '');
    const candidate = path.resolve(webRoot, rel === '' ? 'index.html' : rel);
    const found = candidate.startsWith(webRoot) ? await serveFile(candidate) : null;
    if (found) return request.fulfill({ body: found.body, contentType: found.contentType });
    return request.fulfill({ status: 404, body: 'not found' });
  });
  const page = await context.newPage();
  await page.goto(origin + route);
  return { context, page };
}

/** Opens a fixture page and waits until the fixture has published its test handle on `window`. */
export async function openFixture(
  browser: Browser,
  fixture: string,
  readyGlobal: string,
  options: Omit<PageOptions, 'fixture'> = {},
): Promise<{ context: BrowserContext; page: Page }> {
  const opened = await openPage(browser, '/__fixture.html', { ...options, fixture });
  await opened.page.waitForFunction((name) => name in window, readyGlobal);
  return opened;
}
