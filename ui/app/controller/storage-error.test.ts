import { describe, expect, it } from 'vitest';
import { hostFailure, persistError } from '../../storage';
import { WORKSPACE_GONE_MESSAGE, storageErrorStatus, storageErrorView } from './storage-error';

describe('storageErrorView', () => {
  it.each([
    {
      name: 'a storage error with its file and cause',
      error: persistError('Book/.clattern/order.json', new Error('disk full'), { human: 'could not read the file' }),
      view: { message: 'could not read the file', path: 'Book/.clattern/order.json', detail: 'disk full', offerFolder: false },
      status: 'could not read the file Book/.clattern/order.json',
    },
    {
      name: 'one that asks for the folder again',
      error: persistError('books', undefined, { human: 'No access to the workspace folder. Choose it again.', needsFolder: true }),
      view: { message: 'No access to the workspace folder. Choose it again.', path: 'books', detail: '', offerFolder: true },
      status: 'No access to the workspace folder. Choose it again. books',
    },
    {
      name: 'a host error text naming a refused permission',
      error: new Error('NotAllowedError: The request is not allowed'),
      view: { message: 'NotAllowedError: The request is not allowed', path: '', detail: '', offerFolder: true },
      status: 'NotAllowedError: The request is not allowed',
    },
    {
      name: 'a plain message',
      error: 'No folder access. Click Choose folder\u2026 again and allow file edits.',
      view: { message: 'No folder access. Click Choose folder\u2026 again and allow file edits.', path: '', detail: '', offerFolder: false },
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
      name: 'a lower-case browser error name in a text',
      error: 'write failed: notreadableerror',
      view: { message: 'write failed: notreadableerror', path: '', detail: '', offerFolder: true },
      status: 'write failed: notreadableerror',
    },
  ])('describes $name', ({ error, view, status }) => {
    expect(storageErrorView(error)).toEqual(view);
    expect(storageErrorStatus(storageErrorView(error))).toBe(status);
  });

  it.each([
    ['the host, plainly', hostFailure('workspace folder not found', 'workspace-missing', ''), 'workspace folder not found'],
    ['the host, under a storage error', persistError('Book/.clattern/order.json', hostFailure('workspace folder not found', 'workspace-missing', 'Book')), 'workspace folder not found'],
    ['a browser whose folder was removed', new DOMException('A requested file or directory could not be found.', 'NotFoundError'), 'A requested file or directory could not be found.'],
  ])('names the workspace folder and offers another when it is gone, told by %s', (_label, error, detail) => {
    expect(storageErrorView(error, '/home/me/Books')).toEqual({ message: WORKSPACE_GONE_MESSAGE, path: '/home/me/Books', detail, offerFolder: true });
  });
});
