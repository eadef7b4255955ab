import { describe, expect, it } from 'vitest';
import {
  bookDisplayTitle,
  cardTitle,
  continueTypingTitle,
  importChoiceLabel,
  panelBookName,
  renameInitialValue,
  tapeLabel,
  titlePageHeading,
  workingDisplayTitle,
  type BookRecord,
} from './index';

const spark = 'A lighthouse keeper finds a letter addressed to the sea, and the sea answers it in the morning tide, one word at a time.';

function book(fields: Partial<BookRecord>): BookRecord {
  return { title: '', folderName: 'Folder', spark: { text: '', writtenAt: 0 }, ...fields } as BookRecord;
}

const places = {
  cardTitle,
  tapeLabel,
  continueTypingTitle,
  workingDisplayTitle,
  titlePageHeading,
  bookDisplayTitle,
  panelBookName,
  importChoiceLabel,
  renameInitialValue,
};

describe('display titles', () => {
  it.each([
    {
      name: 'a titled book',
      record: book({ title: 'Tide', workingTitle: ' Working ', pubTitle: ' Published ' }),
      expected: {
        cardTitle: 'Tide', tapeLabel: 'Tide', continueTypingTitle: 'Tide', workingDisplayTitle: 'Working',
        titlePageHeading: 'Working', bookDisplayTitle: 'Published', panelBookName: 'Tide',
        importChoiceLabel: 'Tide', renameInitialValue: 'Tide',
      },
    },
    {
      name: 'a book known only by its spark',
      record: book({ spark: { text: spark, writtenAt: 0 } }),
      expected: {
        cardTitle: spark.slice(0, 40), tapeLabel: spark.slice(0, 40).trim(), continueTypingTitle: spark.slice(0, 50),
        workingDisplayTitle: spark.slice(0, 80), titlePageHeading: spark.slice(0, 80), bookDisplayTitle: spark.slice(0, 120),
        panelBookName: spark.slice(0, 30), importChoiceLabel: spark.slice(0, 40), renameInitialValue: 'Folder',
      },
    },
    {
      name: 'a book with nothing to go by',
      record: book({ title: '  ', workingTitle: ' ', pubTitle: '' }),
      expected: {
        cardTitle: 'Untitled', tapeLabel: 'Untitled', continueTypingTitle: '', workingDisplayTitle: '',
        titlePageHeading: 'untitled', bookDisplayTitle: 'Untitled', panelBookName: 'Untitled',
        importChoiceLabel: 'Folder', renameInitialValue: 'Folder',
      },
    },
    {
      name: 'a working title without a publication title',
      record: book({ title: 'Tide', workingTitle: 'Salt' }),
      expected: {
        cardTitle: 'Tide', tapeLabel: 'Tide', continueTypingTitle: 'Tide', workingDisplayTitle: 'Salt',
        titlePageHeading: 'Salt', bookDisplayTitle: 'Salt', panelBookName: 'Tide',
        importChoiceLabel: 'Tide', renameInitialValue: 'Tide',
      },
    },
  ])('$name', ({ record, expected }) => {
    const shown = Object.fromEntries(Object.entries(places).map(([place, title]) => [place, title(record)]));
    expect(shown).toEqual(expected);
  });
});
