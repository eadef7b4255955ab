// One headless page with the book views' fixture for a test file, its recorded
// callbacks cleared before each test.
import { afterAll, beforeAll, beforeEach } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium, openFixture } from '../support/browser';
import type { ViewsFixture } from './fixtures/book-views';

declare global {
  interface Window {
    views: ViewsFixture;
  }
}

export type BookPlan = Parameters<ViewsFixture['makeBook']>[1];

export function useViewsPage(): { readonly page: Page; calls(): Promise<unknown[][]> } {
  let browser: Browser;
  const handle = {} as { page: Page; calls(): Promise<unknown[][]> };
  beforeAll(async () => {
    browser = await launchChromium();
    ({ page: handle.page } = await openFixture(browser, 'tests/browser/fixtures/book-views.ts', 'views'));
  });
  afterAll(async () => {
    await browser?.close();
  });
  beforeEach(async () => {
    await handle.page.evaluate(() => {
      window.views.calls.length = 0;
      window.views.stacks.clear();
      sessionStorage.clear();
      (document.activeElement as HTMLElement | null)?.blur();
    });
  });
  handle.calls = () => handle.page.evaluate(() => window.views.calls.map((call) => [call.name, ...call.args]));
  return handle;
}
