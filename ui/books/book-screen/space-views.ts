// The one table that says what the main area of the book screen shows for each space.
// A view draws into the main element from the props and reports through the callbacks;
// it may return a function that undoes what it installed outside its element (window
// listeners, timers), which runs before the next render of the screen.
import { renderBoundView } from '../bound';
import { renderCut } from '../cut';
import { renderJournal, renderTitlePage } from '../journal';
import { sheetTextLoader } from '../sheet-text';
import { renderUnsorted } from '../unsorted';
import { spaceTitle } from './spaces';
import type { BookScreenProps, BookSpace } from './types';

export type SpaceViewRender = (main: HTMLElement, props: BookScreenProps) => void | (() => void);

export interface SpaceView {
  /** `desk`: the view fills the main area's desk surface; `panel`: it sits on the desk as a paper panel. */
  surface: 'desk' | 'panel';
  render: SpaceViewRender;
}

/** A space whose view is not built yet: its heading and a plain line saying so. */
function viewOnItsWay(main: HTMLElement, props: BookScreenProps): void {
  const heading = document.createElement('h2');
  heading.className = 'space-placeholder__heading';
  heading.textContent = spaceTitle(props.space);
  const note = document.createElement('p');
  note.className = 'space-placeholder__note';
  note.textContent = 'The view of this space is on its way.';
  const box = document.createElement('section');
  box.className = 'space-placeholder';
  box.append(heading, note);
  main.append(box);
}

export const SPACE_VIEWS: Record<BookSpace, SpaceView> = {
  material: { surface: 'desk', render: viewOnItsWay },
  journal: { surface: 'desk', render: (main, props) => renderJournal(main, props.book, props.callbacks) },
  spark: { surface: 'panel', render: (main, props) => renderTitlePage(main, props.book, props.callbacks) },
  manuscript: {
    surface: 'desk',
    render: (main, props) => renderUnsorted(main, props.book, sheetTextLoader(props.store, props.book.book.folderName, props.book.order), props.callbacks),
  },
  structure: { surface: 'desk', render: viewOnItsWay },
  bound: {
    surface: 'panel',
    render: (main, props) => renderBoundView(main, props.book, sheetTextLoader(props.store, props.book.book.folderName, props.book.order), props.callbacks).stop,
  },
  cut: { surface: 'desk', render: (main, props) => renderCut(main, props.cutList, props.callbacks) },
};
