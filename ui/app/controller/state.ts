// The controller's navigation state: one plain record, changed by the controller's flows
// and read by the renders.
import type { BookSpace, ManuscriptLeaf, StructureFocus } from '../../books/book-screen';
import type { CutEntry, OpenBook } from '../../model';
import type { LibraryStore } from '../../storage';
import type { TypewriterSession } from '../session';

export type Screen = 'setup' | 'library' | 'book' | 'typewriter';
export type { BookSpace, ManuscriptLeaf, StructureFocus };

export interface ControllerState {
  screen: Screen;
  workspaceRoot: string;
  chosenFolder: string | null;
  automationRoot: string | null;
  store: LibraryStore | null;
  openBook: OpenBook | null;
  space: BookSpace;
  leaf: ManuscriptLeaf;
  cutList: CutEntry[];
  session: TypewriterSession | null;
  focus: StructureFocus;
  expanded: Set<string>;
  /** The structure's focus and open nodes of every book opened in this run, kept for its next opening. */
  structureViews: Map<string, { focus: StructureFocus; expanded: Set<string> }>;
  titleFocus: string | null;
  stackLookup: Map<string, string | null>;
}

export function initialState(workspaceRoot: string): ControllerState {
  return {
    screen: workspaceRoot ? 'library' : 'setup',
    workspaceRoot,
    chosenFolder: workspaceRoot || null,
    automationRoot: null,
    store: null,
    openBook: null,
    space: 'spark',
    leaf: 'unsorted',
    cutList: [],
    session: null,
    focus: { partId: null, chapterId: null },
    expanded: new Set(),
    structureViews: new Map(),
    titleFocus: null,
    stackLookup: new Map(),
  };
}
