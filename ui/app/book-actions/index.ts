export { stackIdOf, type BookActionContext, type BookActionOutcome, type StackLookupMap } from './context';
export { buildStackLookup } from './stack-lookup';
export { glueSheets } from './glue';
export { unstackSheets } from './unstack';
export { cutSheets, type CutOutcome } from './cut';
export { restoreCuts, type CutRestoreContext, type CutRestoreOutcome } from './cut-restore';
export { addUnsortedSheet, type UnsortedAddContext } from './unsorted-add';
export { addJournalEntry, deleteJournalEntry, updateJournalEntry, type JournalEditContext } from './journal-edits';
export { changePromise, changePublication, changeWorkingTitle, type TitlePageEditContext } from './title-page-edits';
