// The journal and the title page of the book screen.
export { renderJournal, type JournalCallbacks } from './journal-view';
export { renderTitlePage, latestEntries, type TitlePageCallbacks } from './title-page';
export { formatPubDate, journalStampText, longDateAndTime, parsePubDate, shortDate, statNumber } from './date-forms';
