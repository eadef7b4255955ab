import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { knowsWord, readWordList, type WordList } from '../../ui/export/word-list';
import { encodeWordList, expandDictionary, parseAffixes, SERVED_WORD_LIST_PATHS, writeWordLists } from './word-lists.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
let web: string;
const lists = new Map<string, WordList>();

beforeAll(async () => {
  web = await mkdtemp(path.join(tmpdir(), 'folioloom-words-'));
  await writeWordLists(path.join(web, 'assets'), { cacheDir: path.join(root, 'build', 'cache', 'words') });
  for (const language of ['en', 'ru']) {
    lists.set(language, readWordList(await readFile(path.join(web, 'assets', 'words', `${language}.txt`), 'utf8')));
  }
}, 300_000);

afterAll(async () => {
  await rm(web, { recursive: true, force: true });
});

describe('word lists from the Hunspell dictionaries', () => {
  it.each([
    ['en', ['surprisingly', 'ferryman', 'something', 'cooperate', 'Harbor', 'SURPRISINGLY', 'don’t', "isn't", 'reenter'], ['prisingly', 'selfaware', 'wellknown', 'harbou', 'ferr']],
    ['ru', ['переправы', 'удивительно', 'ещё', 'Анна', 'замок', 'ПЕРЕПРАВЫ', 'Москвой'], ['правы-', 'ереправы', 'дивительно', 'переправ-ы']],
  ])('the %s list knows whole words and their forms, not their pieces', (language, known, unknown) => {
    const list = lists.get(language)!;
    expect(known.filter((word) => !knowsWord(list, word))).toEqual([]);
    expect(unknown.filter((word) => knowsWord(list, word))).toEqual([]);
  });

  it('gives back every word it was made of, and nothing between them', () => {
    const affixes = parseAffixes(['SET UTF-8', 'SFX S Y 2', 'SFX S 0 s [^y]', 'SFX S y ies y', 'PFX U Y 1', 'PFX U 0 un .'].join('\n'));
    const words = expandDictionary(['3', 'cat/S', 'fly/SU', 'dog'].join('\n'), affixes);
    expect([...words].sort()).toEqual(['cat', 'cats', 'dog', 'flies', 'fly', 'unflies', 'unfly']);
    const many = Array.from({ length: 1000 }, (_, i) => `w${(i * 7919) % 100_003}ord`);
    const list = readWordList(encodeWordList(many));
    expect(many.filter((word) => !knowsWord(list, word))).toEqual([]);
    expect(['w', 'word', 'w1orc', 'zzz', ''].filter((word) => knowsWord(list, word))).toEqual([]);
  });

  it('serves one list per language and the licences beside them', async () => {
    for (const served of SERVED_WORD_LIST_PATHS) {
      expect((await readFile(path.join(web, ...served.split('/').filter(Boolean)), 'utf8')).length).toBeGreaterThan(1000);
    }
    const licences = await readFile(path.join(web, 'assets', 'words', 'LICENSES.txt'), 'utf8');
    expect(licences).toMatch(/Kevin Atkinson/);
    expect(licences).toMatch(/Alexander I\. Lebedev/);
  });
});
