// "Earlier versions…" from a card or a bound page: the box lists what the book keeps of
// the sheet, and a version chosen comes back as a new sheet beside it.
import { openVersionsDialog } from '../../books/versions';
import { restoreVersion } from '../book-actions';
import type { Controller } from './controller-api';

export const RESTORED_BESIDE = 'Restored as a new sheet beside the original.';

export function openEarlierVersions(ctl: Controller, sheetIds: readonly string[]): void {
  const { state, machine } = ctl;
  const store = state.store;
  const book = state.openBook;
  if (!store || !book || sheetIds.length === 0) return;
  const folder = book.book.folderName;
  openVersionsDialog(ctl.overlay, {
    sheetIds,
    load: (sheetId) => store.loadRevisions(folder, sheetId),
    typeface: machine.settings.typeface,
    charWidth: machine.view.charWidth,
    onRestore: (sheetId, version) => {
      void restoreVersion({ store, book, lookup: state.stackLookup }, sheetId, version.sheet)
        .then(async () => {
          ctl.overlay.hide();
          ctl.status(RESTORED_BESIDE);
          if (state.openBook === book) await ctl.renderBook();
        })
        .catch((failure: unknown) => ctl.reportFailure(failure));
    },
  });
}
