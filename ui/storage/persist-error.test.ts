import { describe, expect, it } from 'vitest';
import { PersistError, persistError, persistErrorDetail } from './persist-error';

describe('PersistError', () => {
  it('is an Error with its name, path, cause and folder flag', () => {
    const cause = new Error('EACCES');
    const error = persistError('Book/x.json', cause, { human: 'No access', needsFolder: true });
    expect(error).toBeInstanceOf(Error);
    expect(error).toBeInstanceOf(PersistError);
    expect([error.name, error.message, error.path, error.cause, error.needsFolder]).toEqual(['PersistError', 'No access', 'Book/x.json', cause, true]);
    expect(persistError('', undefined)).toMatchObject({ message: 'Could not save or read.', needsFolder: false, path: '' });
  });

  it.each([
    ['an error with a message', new Error('disk full'), 'disk full'],
    ['an error without a message', new Error(''), ''],
    ['a text', 'host said no', 'host said no'],
    ['an empty text', '', ''],
    ['nothing', undefined, ''],
    ['another value', 42, ''],
  ])('its detail line for %s', (_label, cause, detail) => {
    expect(persistErrorDetail(persistError('p', cause))).toBe(detail);
  });
});
