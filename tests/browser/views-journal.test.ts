// The title page and the journal in headless Chromium, over books written to a real
// folder of the origin's private file system.
import { describe, expect, it } from 'vitest';
import type { ViewsFixture } from './fixtures/book-views';
import { useViewsPage, type BookPlan } from './views-page';

declare global {
  interface Window {
    book: Awaited<ReturnType<ViewsFixture['makeBook']>>['open'];
  }
}

const views = useViewsPage();

/** Writes a book, changes its record in memory as the controller holds it, and renders the view. */
async function show(view: 'renderTitlePage' | 'renderJournal', plan: BookPlan, record: Record<string, unknown> = {}) {
  await views.page.evaluate(
    async ({ view, plan, record }) => {
      const v = window.views;
      const { open } = await v.makeBook(await v.freshStore(), plan);
      Object.assign(open.book, record);
      window.book = open;
      v[view](open);
      v.calls.length = 0;
    },
    { view, plan, record },
  );
}

const calls = () => views.calls();
const text = (selector: string) => views.page.locator(selector).first().textContent();

describe('title page', () => {
  it('names a book without any title "untitled" and leaves the working field empty', async () => {
    await show('renderTitlePage', { title: 'x' }, { title: '', workingTitle: '  ', spark: { text: '', writtenAt: Date.UTC(2025, 11, 14, 12) } });
    expect(await text('.title-heading')).toBe('untitled');
    expect(await views.page.inputValue('.title-working')).toBe('');
    expect(await text('.title-started')).toBe('Started 12/14/2025');
    expect(await text('.title-tape')).toBe('working title');
  });

  it('shows titles, promise and journal texts with markup as the plain text they are', async () => {
    const long = 'A very long title '.repeat(40);
    await show('renderTitlePage', { title: 'x', journal: [{ text: '<img src=x onerror="window.hacked=1">', createdAt: 5 }] }, {
      workingTitle: `<b>${long}</b>`,
      pubTitle: '<i>Pub</i>',
      promise: '<script>window.hacked=1</script>',
      author: '<b>Anna</b>',
      contact: '<i>Quay</i>\nStreet',
    });
    expect(await text('.title-heading')).toBe(`<b>${long}</b>`);
    expect(await views.page.inputValue('.title-pub')).toBe('<i>Pub</i>');
    expect(await views.page.inputValue('.title-promise')).toBe('<script>window.hacked=1</script>');
    expect(await views.page.inputValue('.title-author')).toBe('<b>Anna</b>');
    expect(await views.page.inputValue('.title-contact')).toBe('<i>Quay</i>\nStreet');
    expect(await text('.title-journal-text')).toBe('<img src=x onerror="window.hacked=1">');
    expect(await views.page.evaluate(() => document.querySelectorAll('.title-page b, .title-page i, .title-page img, .title-page script').length)).toBe(0);
    const widths = await views.page.evaluate(() => [document.querySelector('.title-block')!.scrollWidth, document.querySelector('.title-block')!.clientWidth]);
    expect(widths[0]).toBeLessThanOrEqual(widths[1]!);
  });

  it.each([
    { chars: 12345, pages: '6.86', size: '12,345 chars, 0.31 shts' },
    { chars: undefined, pages: '0.00', size: '0 chars, 0.00 shts' },
  ])('counts a manuscript of $chars characters as $pages author pages', async ({ chars, pages, size }) => {
    await show('renderTitlePage', { unsorted: ['a', null], loose: [{ title: 'C', sheets: ['b'] }] }, { manuscriptChars: chars, status: 'shelved' });
    const rows = await views.page.$$eval('.title-stats-row', (rows) => rows.map((row) => [row.querySelector('dt')!.textContent, row.querySelector('dd')!.textContent]));
    expect(rows.map((row) => row[0])).toEqual(['Started', 'Last session', 'Pages', 'Author pages', 'Size', 'Status']);
    expect(Object.fromEntries(rows)).toMatchObject({ Pages: '3', 'Author pages': pages, Size: size, Status: 'on the shelf' });
    expect(rows[0]![1]).toMatch(/^[A-Z][a-z]+ \d{1,2}(,| at) \d\d:\d\d\s[AP]M$/);
  });

  it('reports each field once it is committed: on leaving it, or on Enter in a single-line field', async () => {
    await show('renderTitlePage', { title: 'Road' });
    await views.page.fill('.title-working', 'Salt Road');
    await views.page.press('.title-working', 'Enter');
    await views.page.fill('.title-pub', 'The Salt Road');
    await views.page.fill('.title-pub-date', '01.02.2026');
    await views.page.press('.title-pub-date', 'Tab');
    await views.page.fill('.title-pub-date', '1.2.2026');
    await views.page.press('.title-pub-date', 'Enter');
    await views.page.fill('.title-promise', 'Finish by spring.\nNo excuses.');
    await views.page.fill('.title-author', 'Anna Smith');
    await views.page.press('.title-author', 'Enter');
    await views.page.fill('.title-contact', '12 Quay Street\nanna@example.org');
    await views.page.locator('.title-working').focus();
    const raised = await calls();
    expect(raised[0]![0]).toBe('onWorkingChange');
    expect(raised[0]![1]).toBe('Salt Road');
    expect(Math.abs(Date.now() - (raised[0]![2] as number))).toBeLessThan(60_000);
    expect(raised.slice(1)).toEqual([
      ['onPubChange', 'The Salt Road', null],
      ['onPubChange', 'The Salt Road', Date.UTC(2026, 1, 1)],
      ['onPubChange', 'The Salt Road', null],
      ['onPromiseChange', 'Finish by spring.\nNo excuses.'],
      ['onAuthorChange', 'Anna Smith', ''],
      ['onAuthorChange', 'Anna Smith', '12 Quay Street\nanna@example.org'],
    ]);
    expect(await views.page.getAttribute('.title-pub-date', 'inputmode')).toBe('numeric');
    expect(await views.page.getAttribute('.title-pub-date', 'maxlength')).toBe('10');
  });

  it('shows a stored publication date as the day typed, and placeholders when nothing is set', async () => {
    await show('renderTitlePage', {}, { pubDate: Date.UTC(2026, 1, 1) });
    expect(await views.page.inputValue('.title-pub-date')).toBe('01.02.2026');
    await show('renderTitlePage', {}, { pubDate: null });
    expect(await views.page.inputValue('.title-pub-date')).toBe('');
    expect(await views.page.getAttribute('.title-pub-date', 'placeholder')).toBe('__.__.____');
    expect(await views.page.getAttribute('.title-pub', 'placeholder')).toBe('________________');
    expect(await views.page.getAttribute('.title-promise', 'placeholder')).toBe('Why this book…');
  });

  it('previews the two newest journal entries and opens the journal on a click or Enter', async () => {
    await show('renderTitlePage', {
      journal: [
        { text: 'middle', createdAt: 2000 },
        { text: 'oldest', createdAt: 1000 },
        { text: 'newest', createdAt: 3000 },
      ],
    });
    expect(await views.page.$$eval('.title-journal-text', (texts) => texts.map((t) => t.textContent))).toEqual(['newest', 'middle']);
    await views.page.click('.title-journal-heading');
    await views.page.focus('.title-journal');
    await views.page.keyboard.press('Enter');
    expect(await calls()).toEqual([
      ['onSpace', 'journal'],
      ['onSpace', 'journal'],
    ]);
    await show('renderTitlePage', {});
    expect(await text('.title-journal-empty')).toBe('No entries yet.');
  });
});

describe('journal', () => {
  it('asks to press + when empty, and raises onJournalAdd from +', async () => {
    await show('renderJournal', {});
    expect(await text('.journal-empty')).toBe('No entries yet. Press +.');
    await views.page.click('button[aria-label="New entry"]');
    expect(await calls()).toEqual([['onJournalAdd']]);
  });

  it('lists entries newest first with their Russian stamps, and focuses a new empty entry', async () => {
    const at = await views.page.evaluate(() => new Date(2025, 11, 14, 9, 5, 30).getTime());
    await show('renderJournal', { journal: [{ text: 'Older <b>note</b>', createdAt: at }, { text: '', createdAt: at + 86_400_000 }] });
    expect(await views.page.$$eval('.journal-text', (areas) => areas.map((a) => (a as HTMLTextAreaElement).value))).toEqual(['', 'Older <b>note</b>']);
    expect(await views.page.$$eval('.journal-stamp', (stamps) => stamps.map((s) => s.textContent))).toEqual(['15.12.2025, 09:05:30', '14.12.2025, 09:05:30']);
    await views.page.waitForFunction(() => document.activeElement === document.querySelector('.journal-text'));
    expect(await views.page.getAttribute('.journal-text', 'placeholder')).toBe('A note on the process, the state…');
  });

  it('saves a trimmed text, and deletes an entry emptied or left empty only once', async () => {
    await show('renderJournal', { journal: [{ text: 'keep', createdAt: 3 }, { text: 'drop', createdAt: 2 }, { text: '', createdAt: 1 }] });
    const [keep, drop, blank] = await views.page.$$eval('.journal-card', (cards) => cards.map((card) => (card as HTMLElement).dataset.entryId!));
    const areas = views.page.locator('.journal-text');
    await areas.nth(0).fill('  kept, changed  ');
    await areas.nth(1).focus();
    await areas.nth(1).fill('   ');
    await areas.nth(2).focus();
    await areas.nth(0).focus();
    expect(await calls()).toEqual([
      ['onJournalUpdate', keep, 'kept, changed'],
      ['onJournalDelete', drop],
      ['onJournalDelete', blank],
    ]);
  });
});
