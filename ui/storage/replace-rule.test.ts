import { describe, expect, it } from 'vitest';
import { decideReplace, type ReplaceFacts } from './replace-rule';

describe('a record is replaced only when the file is what was last seen of it', () => {
  it.each<[string, ReplaceFacts, ReturnType<typeof decideReplace>]>([
    ['no file yet', { onDisk: null, mine: 'm' }, 'write'],
    ['the file already holds this text', { seen: 's', onDisk: 'm', mine: 'm' }, 'unchanged'],
    ['the file is as last seen', { seen: 's', onDisk: 's', mine: 'm' }, 'write'],
    ['changed elsewhere, nothing changed here', { seen: 's', onDisk: 't', mine: 's' }, 'keep-theirs'],
    ['changed elsewhere and here', { seen: 's', onDisk: 't', mine: 'm' }, 'conflict'],
    ['never seen, matching its checksum', { recorded: 's', onDisk: 's', mine: 'm' }, 'write'],
    ['never seen, changed since its checksum', { recorded: 's', onDisk: 't', mine: 'm' }, 'conflict'],
    ['never seen and no checksum', { onDisk: 't', mine: 'm' }, 'write'],
    // what this program saw counts over a checksum index that a sync program may have brought along with the file
    ['seen, but the index agrees with the other text', { seen: 's', recorded: 't', onDisk: 't', mine: 'm' }, 'conflict'],
  ])('%s', (_label, facts, decision) => {
    expect(decideReplace(facts)).toBe(decision);
  });
});
