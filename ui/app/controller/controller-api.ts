// What the controller's callback sets and dialogs may ask of it.
import type { OpenBook } from '../../model';
import type { OverlayLayer } from '../../books/overlay';
import type { LibraryStore } from '../../storage';
import type { SessionFlows } from '../session';
import type { TypewriterScreen } from '../typewriter';
import type { SaveHandlers } from './save-handlers';
import type { BookSpace, ControllerState } from './state';

export type OpenTarget = 'book' | 'typewriter';

export interface Controller {
  readonly state: ControllerState;
  readonly overlay: OverlayLayer;
  readonly machine: TypewriterScreen;
  readonly session: SessionFlows;
  status(text: string): void;
  showStorageError(error: unknown): void;
  /** Shows the error unless the overlay already showed this very error. */
  reportFailure(error: unknown): void;
  ensureStore(): Promise<LibraryStore>;
  dropStore(): void;
  showSetup(): void;
  showLibrary(): Promise<void>;
  renderBook(): Promise<void>;
  openBook(bookId: string, target?: OpenTarget, space?: BookSpace): Promise<void>;
  saveOpenBook(): Promise<void>;
  goBack(): Promise<void>;
  openSearch(): Promise<void>;
  /** Reads the open book's stack lookup once; later changes keep it current themselves. */
  ensureStackLookup(): Promise<void>;
  /** Makes a book loaded (again) the open one, with a fresh stack lookup. */
  adoptBook(open: OpenBook): void;
  openDeskSettings(): void;
  openAbout(): void;
  openWebsite(): void;
  /** The export handlers behind every save menu and card menu. */
  readonly saving: SaveHandlers;
}
