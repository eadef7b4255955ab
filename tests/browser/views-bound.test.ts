// The bound reading view in headless Chromium, its pages read from a real folder of the
// origin's private file system.
import { describe, expect, it } from 'vitest';
import { useViewsPage, type BookPlan } from './views-page';

const views = useViewsPage();

/** Renders the bound view of a new book and waits until every page has its text. */
async function bound(plan: BookPlan, record: Record<string, unknown> = {}): Promise<void> {
  await views.page.evaluate(
    async ({ plan, record }) => {
      const v = window.views;
      const store = await v.freshStore();
      const { open } = await v.makeBook(store, plan);
      Object.assign(open.book, record);
      await v.renderBoundView(open, store).filled;
    },
    { plan, record },
  );
}

/** The body as read: headings and page texts, in order. */
const body = () =>
  views.page.$$eval('.bound-body > *', (nodes) =>
    nodes.map((node) => {
      if (node.classList.contains('bound-leaf')) return `page: ${node.querySelector('.bound-page-text')?.textContent?.trim() ?? '(waiting)'}`;
      return `${node.tagName.toLowerCase()}: ${node.textContent}`;
    }),
  );

describe('bound view', () => {
  it('reads parts, their chapters and then the chapters outside parts, every sheet a page in order', async () => {
    await bound({
      loose: [{ title: 'Epilogue', sheets: ['The end.'] }],
      parts: [
        { title: 'One', chapters: [{ title: 'Dawn', sheets: ['first', null, 'second'] }, { title: 'Noon', sheets: ['third'] }, { title: 'Dusk', sheets: [] }] },
        { title: 'Two', chapters: [{ title: 'Night', sheets: ['fourth'] }] },
      ],
    });
    expect(await body()).toEqual([
      'h2: One',
      'h3: Dawn',
      'page: first',
      'page: second',
      'h3: Noon',
      'page: third',
      'h2: Two',
      'h3: Night',
      'page: fourth',
      'h3: Epilogue',
      'page: The end.',
    ]);
    const contents = await views.page.$$eval('.bound-contents-list > li', (items) =>
      items.map((item) => `${item.className}|${item.textContent}|${item.querySelector('a') ? 'link' : item.querySelector('.bound-contents-empty') ? 'dim' : 'plain'}`),
    );
    expect(contents).toEqual([
      'bound-contents-part|One|plain',
      'bound-contents-chapter|Dawn|link',
      'bound-contents-chapter|Noon|link',
      'bound-contents-chapter|Dusk|dim',
      'bound-contents-part|Two|plain',
      'bound-contents-chapter|Night|link',
      'bound-contents-chapter|Epilogue|link',
    ]);
    expect(await views.page.getAttribute('.bound-contents', 'aria-label')).toBe('Contents');
  });

  it('leads from a contents link to its chapter heading', async () => {
    const many = Array.from({ length: 6 }, (_, i) => `page ${i}`);
    await bound({ loose: [{ title: 'First', sheets: many }, { title: 'Second', sheets: ['later'] }] });
    await views.page.click('.bound-contents-link >> text=Second');
    const top = await views.page.$eval('.bound-chapter-heading:nth-of-type(2)', (heading) => heading.getBoundingClientRect().top);
    expect(top).toBeGreaterThanOrEqual(0);
    expect(top).toBeLessThan(200);
  });

  it('draws a page as large as the sheet on the machine, its typed margins its own, a blank one dimmed', async () => {
    const full = 'The keeper climbed the hundred steps of the lighthouse at dusk, as ever.';
    await bound({ loose: [{ title: 'C', sheets: ['typed', '  ', full] }] });
    const pages = await views.page.$$eval('.bound-page', (pages) =>
      pages.map((p) => {
        const style = getComputedStyle(p);
        const text = p.querySelector('.bound-page-text')!;
        const textStyle = getComputedStyle(text);
        return {
          width: p.getBoundingClientRect().width,
          height: p.getBoundingClientRect().height,
          padding: [style.paddingTop, style.paddingLeft],
          font: [textStyle.fontSize, textStyle.lineHeight, textStyle.whiteSpace],
          opacity: textStyle.opacity,
          // lines drawn against lines typed: a typed line is never wrapped
          drawnLines: Math.round(text.getBoundingClientRect().height / parseFloat(textStyle.lineHeight)),
          typedLines: text.textContent!.replace(/\n+$/, '').split('\n').length,
        };
      }),
    );
    expect(pages[0]).toMatchObject({ padding: ['62px', '0px'], font: ['20px', '31px', 'pre-wrap'], opacity: '1' });
    expect(pages[2]!.drawnLines).toBe(pages[2]!.typedLines);
    expect(pages[0]!.width).toBeCloseTo(951.2, 1);
    expect(pages[0]!.height).toBeCloseTo(1333, 0);
    expect(pages[1]!.opacity).toBe('0.35');
  });

  it('shows cover, dimmed contents and a note for a book with parts but no sheets in any chapter', async () => {
    await bound({ title: 'Empty', parts: [{ title: 'P', chapters: [{ title: 'A', sheets: [] }] }], unsorted: ['not in a chapter'] }, { promise: '  ' });
    expect(await views.page.textContent('.bound-title')).toBe('Empty');
    expect(await views.page.$$('.bound-promise')).toHaveLength(0);
    expect(await views.page.$$('.bound-contents-link')).toHaveLength(0);
    expect(await body()).toEqual(['p: No sheets in the outline yet — add them in Structure or from Unsorted.']);
  });

  it('shows a cover title and promise with markup as plain text, the publication title first', async () => {
    await bound({ loose: [{ title: '<em>C</em>', sheets: ['<b>typed</b>'] }] }, { pubTitle: ' <i>Pub</i> ', workingTitle: 'W', promise: '<script>window.bad=1</script>' });
    expect(await views.page.textContent('.bound-title')).toBe('<i>Pub</i>');
    expect(await views.page.textContent('.bound-promise')).toBe('<script>window.bad=1</script>');
    expect(await body()).toEqual(['h3: <em>C</em>', 'page: <b>typed</b>']);
    expect(await views.page.evaluate(() => document.querySelectorAll('.bound-view i, .bound-view em, .bound-view b, .bound-view script').length)).toBe(0);
  });

  it('saves through a menu of formats that remembers the last one, raising onBoundSave', async () => {
    await bound({ loose: [{ title: 'C', sheets: ['x'] }] });
    await views.page.click('.bound-save');
    expect(await views.page.getAttribute('.save-menu', 'aria-label')).toBe('Save bound book');
    // the formats come first; the layout and paper groups follow them
    const formats = await views.page.$$eval('.save-group', (groups) => [...groups[0]!.querySelectorAll('.save-option')].map((o) => `${o.textContent}:${o.getAttribute('aria-checked')}`));
    expect(formats).toEqual([
      'PDF:true',
      'DOCX:false',
      'EPUB:false',
      'TXT:false',
      'MD:false',
    ]);
    await views.page.keyboard.press('ArrowUp');
    expect(await views.page.evaluate(() => document.activeElement?.textContent)).toBe('MD');
    await views.page.click('.save-option >> text=EPUB');
    await views.page.click('.save-action');
    await views.page.waitForSelector('.save-menu', { state: 'detached' });
    // an EPUB has no manuscript form: no paper goes with it
    expect(await views.page.evaluate(() => window.views.calls.map((call) => [call.name, call.args[0], call.args[1] ?? null]))).toEqual([['onBoundSave', 'epub', null]]);
    await views.page.click('.bound-save');
    expect(await views.page.getAttribute('.save-option[aria-checked="true"]', 'data-value')).toBe('epub');
    await views.page.click('.bound-save');
    expect(await views.page.$$('.save-menu')).toHaveLength(0);
  });

  it('keeps the menu open with the message an export hands back', async () => {
    await views.page.evaluate(() => {
      window.views.answers.onBoundSave = async () => ({ message: 'Nothing to save — add chapters and sheets in Structure, or assign sheets from Unsorted.' });
    });
    try {
      await bound({ loose: [{ title: 'C', sheets: ['x'] }] });
      await views.page.click('.bound-save');
      await views.page.keyboard.press('Enter');
      await views.page.waitForSelector('.save-message:not([hidden])');
      expect(await views.page.textContent('.save-message')).toBe('Nothing to save — add chapters and sheets in Structure, or assign sheets from Unsorted.');
      expect(await views.page.textContent('.save-action')).toBe('Save');
      await views.page.keyboard.press('Escape');
      expect(await views.page.$$('.save-menu')).toHaveLength(0);
    } finally {
      await views.page.evaluate(() => delete window.views.answers.onBoundSave);
    }
  });

  it.each([
    ['from one read of the sheet facts', false, { count: 0, filled: 0 }],
    ['sheet by sheet, pages in view first, when the facts cannot be read', true, { count: 40, filled: 0 }],
  ])('reads a long book %s', async (_label, factsFail, expected) => {
    const order = await views.page.evaluate(async (factsFail) => {
      const v = window.views;
      const store = await v.freshStore();
      const texts = Array.from({ length: 40 }, (_, i) => `sheet ${i}`);
      const { open } = await v.makeBook(store, { loose: [{ title: 'Long', sheets: texts }] });
      const read: string[] = [];
      const originalLoad = store.loadSheet.bind(store);
      store.loadSheet = async (folder: string, id: string) => {
        const sheet = await originalLoad(folder, id);
        read.push(id);
        return sheet;
      };
      if (factsFail) store.loadSheetFacts = async () => Promise.reject(new Error('a record cannot be read'));
      // the facts are waited for however long a loaded machine takes to read them (how long the
      // pages wait for them before reading on their own is the loader's own test)
      const view = v.renderBoundView(open, store, { factsWaitMs: 60_000 });
      // scroll to the middle of the book before anything is read
      const scroller = document.querySelector<HTMLElement>('.bound-view')!;
      const target = document.querySelectorAll<HTMLElement>('.bound-leaf')[30]!;
      scroller.scrollTop = target.offsetTop;
      await view.filled;
      const ids = open.order.byScene[Object.keys(open.order.byScene)[0]!]!;
      const shown = [...document.querySelectorAll<HTMLElement>('.bound-leaf')].map((leaf) => leaf.textContent ?? '');
      return {
        first: read.length > 0 ? ids.indexOf(read[0]!) : null,
        count: read.length,
        filled: document.querySelectorAll('.bound-leaf.is-waiting').length,
        allShown: texts.every((text) => shown.some((leaf) => leaf.includes(text))),
      };
    }, factsFail);
    expect({ count: order.count, filled: order.filled, allShown: order.allShown }).toEqual({ ...expected, allShown: true });
    if (factsFail) {
      expect(order.first).toBeGreaterThanOrEqual(28);
      expect(order.first).toBeLessThanOrEqual(31);
    }
  });
});
