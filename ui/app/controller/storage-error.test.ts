import { describe, expect, it } from 'vitest';
import { hostFailure, persistError, StoreNotice } from '../../storage';
import { failureKind } from './failure-kind';
import { openElsewhereFailure, openElsewhereMessage } from './workspace-lock';
import { FAILURE_TEXTS, NOTHING_LOST_HEADING, OPEN_ELSEWHERE_HEADING, STORAGE_ERROR_HEADING, STORAGE_ERROR_NOTE, WORKSPACE_GONE_MESSAGE, storageErrorStatus, storageErrorView } from './storage-error';

const ORDER = 'Book/.clattern/order.json';

describe('storageErrorView', () => {
  it.each([
    {
      name: 'a storage error with its file and cause',
      error: persistError(ORDER, new Error('disk gone bad'), { human: 'could not read the file' }),
      view: { heading: STORAGE_ERROR_HEADING, message: 'could not read the file', path: ORDER, detail: 'disk gone bad', note: STORAGE_ERROR_NOTE, offerFolder: false },
      status: `could not read the file ${ORDER}`,
    },
    {
      name: 'one that asks for the folder again',
      error: persistError('books', undefined, { human: 'No access to the workspace folder. Choose it again.', needsFolder: true }),
      view: { message: 'No access to the workspace folder. Choose it again.', path: 'books', detail: '', offerFolder: true },
      status: 'No access to the workspace folder. Choose it again. books',
    },
    {
      name: 'a plain message',
      error: 'No folder access. Click Choose folder\u2026 again and allow file edits.',
      view: { heading: STORAGE_ERROR_HEADING, message: 'No folder access. Click Choose folder\u2026 again and allow file edits.', path: '', detail: '', offerFolder: false },
      status: 'No folder access. Click Choose folder\u2026 again and allow file edits.',
    },
    {
      name: 'a host failure, with the file it names',
      error: hostFailure('not a plain file: it is a FIFO (named pipe)', 'not-regular-file', 'Book/Рукопись/01 a.md'),
      view: { message: 'not a plain file: it is a FIFO (named pipe)', path: 'Book/Рукопись/01 a.md', detail: '', offerFolder: false },
      status: 'not a plain file: it is a FIFO (named pipe) Book/Рукопись/01 a.md',
    },
    {
      name: "words that only look like the host's: the page decides by code",
      error: 'a file named workspace folder not found',
      view: { message: 'a file named workspace folder not found', path: '', detail: '', offerFolder: false },
      status: 'a file named workspace folder not found',
    },
    {
      name: 'a folder open on another computer, in the writer\u2019s words, with the choice to open it anyway',
      error: openElsewhereFailure('laptop'),
      view: { heading: OPEN_ELSEWHERE_HEADING, message: expect.stringMatching(/^This workspace folder is open on laptop\./), path: '', offerFolder: false, offerOpenAnyway: true },
      status: openElsewhereMessage('laptop'),
    },
    {
      name: 'a lower-case browser error name in a text',
      error: 'write failed: notreadableerror',
      view: { message: 'write failed: notreadableerror', path: '', detail: '', offerFolder: true },
      status: 'write failed: notreadableerror',
    },
  ])('describes $name', ({ error, view, status }) => {
    expect(storageErrorView(error)).toMatchObject({ tone: 'failure', ...view });
    expect(storageErrorStatus(storageErrorView(error))).toBe(status);
  });

  it.each([
    ['the host, plainly', hostFailure('workspace folder not found', 'workspace-missing', ''), 'workspace folder not found'],
    ['the host, under a storage error', persistError(ORDER, hostFailure('workspace folder not found', 'workspace-missing', 'Book')), 'workspace folder not found'],
    ['a browser whose folder was removed', new DOMException('A requested file or directory could not be found.', 'NotFoundError'), 'A requested file or directory could not be found.'],
  ])('names the workspace folder and offers another when it is gone, told by %s', (_label, error, detail) => {
    expect(storageErrorView(error, '/home/me/Books')).toMatchObject({ message: WORKSPACE_GONE_MESSAGE, path: '/home/me/Books', detail, offerFolder: true });
  });

  it.each([
    { name: 'a full drive', error: hostFailure('No space left on device (os error 28)', 'no-space', ORDER), texts: FAILURE_TEXTS.diskFull, offerFolder: false },
    { name: 'a full browser store', error: new DOMException('the quota has been exceeded', 'QuotaExceededError'), texts: FAILURE_TEXTS.diskFull, offerFolder: false },
    { name: 'a read-only folder', error: hostFailure('Read-only file system (os error 30)', 'read-only', ORDER), texts: FAILURE_TEXTS.readOnly, offerFolder: true },
    { name: 'a folder it may not write', error: hostFailure('Permission denied (os error 13)', 'permission', ORDER), texts: FAILURE_TEXTS.noPermission, offerFolder: true },
    { name: 'a refused browser permission', error: new DOMException('The request is not allowed', 'NotAllowedError'), texts: FAILURE_TEXTS.noPermission, offerFolder: true },
  ])('tells $name in its own words, the raw error as the detail, under a storage error or plain', ({ error, texts, offerFolder }) => {
    for (const wrapped of [error, persistError(ORDER, error, { human: 'could not write the file' })]) {
      expect(storageErrorView(wrapped)).toMatchObject({ tone: 'failure', ...texts, detail: error.message, offerFolder });
    }
  });

  it('tells a failure by the code it carries, not by words that only look like a cause', () => {
    const coded = Object.assign(new Error('write failed'), { code: 'ENOSPC' });
    expect(failureKind(persistError(ORDER, coded))).toBe('disk-full');
    expect(failureKind(new Error('write failed'))).toBe('other');
    expect(failureKind(new Error('could not read "No space left on device (os error 28).md"'))).toBe('other');
  });

  it.each([
    {
      name: 'an interrupted save after which every record was whole: nothing was lost',
      notice: new StoreNotice('interrupted-save', 'Book', 'The last save of \u201cBook\u201d was interrupted. Every record was checked and is whole: nothing was lost.'),
      heading: NOTHING_LOST_HEADING,
    },
    {
      name: 'an interrupted save that had to be repaired, naming each file',
      notice: new StoreNotice('interrupted-save', 'Book', 'repaired', [{ path: ORDER, problem: 'cut off by the interrupted save', done: 'restored from the whole copy the save had left beside it' }]),
      heading: 'An interrupted save was repaired',
    },
    {
      name: 'damaged files set aside',
      notice: new StoreNotice('set-aside', 'Book', 'set aside', [
        { path: ORDER, done: 'moved to Book/Корзина' },
        { path: 'Book/.clattern/desk.json', done: 'moved to Book/Корзина' },
      ]),
      heading: 'Damaged files were set aside',
    },
  ])('tells $name as a notice, not as a failure', ({ notice, heading }) => {
    const view = storageErrorView(notice);
    expect(view).toMatchObject({ tone: 'notice', heading, message: notice.message, steps: notice.steps, offerFolder: false, note: '' });
    expect(view.heading).not.toBe(STORAGE_ERROR_HEADING);
  });
});
