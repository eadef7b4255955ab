export { commitPendingStructureTitles, EMPTY_STRUCTURE, NO_DESK_SHEETS, NO_UNSORTED_SHEETS, renderStructureView } from './structure-view';
export { SELECT_CHAPTER_MESSAGE, SELECT_PART_MESSAGE, chapterParent, isSelectableBook, targetChapter } from './targets';
export { committedTitle } from './title-field';
