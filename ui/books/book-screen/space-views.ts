// The one table that says what the main area of the book screen shows for each space.
// A view draws into the main element from the props and reports through the callbacks;
// it may return a function that undoes what it installed outside its element (window
// listeners, timers), which runs before the next render of the screen.
import { renderBoundView } from '../bound';
import { renderCut } from '../cut';
import { renderDeskView } from '../desk';
import { renderJournal, renderTitlePage } from '../journal';
import { sheetTextLoader } from '../sheet-text';
import { renderStructureView } from '../structure';
import { renderUnsorted } from '../unsorted';
import type { BookScreenProps, BookSpace } from '../shared';

export type SpaceViewRender = (main: HTMLElement, props: BookScreenProps) => void | (() => void);

export interface SpaceView {
  /** `desk`: the view fills the main area's desk surface; `panel`: it sits on the desk as a paper panel. */
  surface: 'desk' | 'panel';
  render: SpaceViewRender;
}

export const SPACE_VIEWS: Record<BookSpace, SpaceView> = {
  material: { surface: 'desk', render: renderDeskView },
  journal: { surface: 'desk', render: (main, props) => renderJournal(main, props.book, props.callbacks) },
  spark: { surface: 'panel', render: (main, props) => renderTitlePage(main, props.book, props.callbacks) },
  manuscript: {
    surface: 'desk',
    render: (main, props) => renderUnsorted(main, props.book, sheetTextLoader(props.store, props.book.book.folderName, props.book.order), props.callbacks),
  },
  structure: { surface: 'desk', render: renderStructureView },
  bound: {
    surface: 'panel',
    render: (main, props) => renderBoundView(main, props.book, sheetTextLoader(props.store, props.book.book.folderName, props.book.order), props.callbacks, props.boundSaveMenu).stop,
  },
  cut: { surface: 'desk', render: (main, props) => renderCut(main, props.cutList, props.callbacks) },
};
