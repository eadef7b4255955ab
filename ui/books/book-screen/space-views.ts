// The one table that says what the main area of the book screen shows for each space.
// A view draws into the main element from the props and reports through the callbacks;
// it may return a function that undoes what it installed outside its element (window
// listeners, timers), which runs before the next render of the screen.
import { renderDeskView } from '../desk';
import { renderStructureView } from '../structure';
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
  material: { surface: 'desk', render: renderDeskView },
  journal: { surface: 'desk', render: viewOnItsWay },
  spark: { surface: 'panel', render: viewOnItsWay },
  manuscript: { surface: 'desk', render: viewOnItsWay },
  structure: { surface: 'desk', render: renderStructureView },
  bound: { surface: 'panel', render: viewOnItsWay },
  cut: { surface: 'desk', render: viewOnItsWay },
};
