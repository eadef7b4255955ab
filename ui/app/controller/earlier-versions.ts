// "Earlier versions…" from a card or a bound page: the box lists what the book keeps of
// the sheet, and a version chosen comes back as a new sheet beside it.
import type { OverlayLayer } from '../../books/overlay';
import { openVersionsDialog } from '../../books/versions';
import { restoreVersion } from '../book-actions';
import type { TypewriterScreen } from '../typewriter';
import type { Navigation } from './navigation';
import type { ControllerState } from './state';

export const RESTORED_BESIDE = 'Restored as a new sheet beside the original.';

export interface EarlierVersionsDeps {
  state: ControllerState;
  overlay: OverlayLayer;
  /** How the page types: the preview is drawn with the machine's typeface and pitch. */
  machine: Pick<TypewriterScreen, 'settings' | 'view'>;
  navigation: Pick<Navigation, 'renderBook'>;
  status(text: string): void;
  reportFailure(failure: unknown): void;
}

export function openEarlierVersions(deps: EarlierVersionsDeps, sheetIds: readonly string[]): void {
  const { state, overlay, machine } = deps;
  const store = state.store;
  const book = state.openBook;
  if (!store || !book || sheetIds.length === 0) return;
  const folder = book.book.folderName;
  openVersionsDialog(overlay, {
    sheetIds,
    load: (sheetId) => store.loadRevisions(folder, sheetId),
    typeface: machine.settings.typeface,
    charWidth: machine.view.charWidth,
    onRestore: (sheetId, version) => {
      void restoreVersion({ store, book, lookup: state.stackLookup }, sheetId, version.sheet)
        .then(async () => {
          overlay.hide();
          deps.status(RESTORED_BESIDE);
          if (state.openBook === book) await deps.navigation.renderBook();
        })
        .catch((failure: unknown) => deps.reportFailure(failure));
    },
  });
}
