// What the library home's actions do, and the search every screen opens with Ctrl+K.
import { importChoiceLabel, renameInitialValue } from '../../model';
import { openImportOverlay, openNewBookOverlay, openRenameOverlay, openSearchOverlay, type LibraryHomeCallbacks } from '../../books/library-home';
import type { OverlayLayer } from '../../books/overlay';
import { openTextFile, type LibraryStore } from '../../storage';
import type { Navigation } from './navigation';
import type { OpenBooks } from './open-book';
import type { StackLookups } from './stack-lookups';
import type { BookSpace, ControllerState } from './state';
import type { Workspace } from './workspace';


/** The title a book made for an imported file takes: its name without the extension. */
export function importedBookTitle(fileName: string): string {
  return fileName.replace(/\.(txt|md)$/i, '').trim() || 'Import';
}

export interface LibraryCallbackDeps {
  state: ControllerState;
  overlay: OverlayLayer;
  workspace: Workspace;
  navigation: Navigation;
  books: OpenBooks;
  lookups: StackLookups;
  status(text: string): void;
  openDeskSettings(): void;
  openAbout(): void;
}

export function createLibraryCallbacks(deps: LibraryCallbackDeps): LibraryHomeCallbacks {
  const { state, overlay, workspace, navigation, books } = deps;
  const withStore = async (run: () => Promise<void>): Promise<void> => {
    try {
      await run();
    } catch (failure) {
      workspace.errors.report(failure);
    }
  };

  const importText = async (bookId: string | null): Promise<void> => {
    const store = await workspace.ensureStore();
    const picked = await openTextFile();
    if (!picked) return;
    const id = bookId ?? (await store.createBook(importedBookTitle(picked.name))).id;
    await books.openBook(id, 'book', 'manuscript');
    const open = state.openBook;
    if (!open || open.book.id !== id) return;
    const ids = await store.importPlainText(open.book.folderName, picked.name, picked.contents, null);
    const reloaded = await store.loadBook(id);
    if (reloaded) {
      books.adoptBook(reloaded);
      await deps.lookups.ensure();
    }
    await navigation.renderBook();
    deps.status(`Imported sheets: ${ids.length}. Saved.`);
  };

  const openSearch = async (): Promise<void> => {
    if (!state.workspaceRoot) return;
    let store: LibraryStore;
    try {
      store = await workspace.ensureStore();
    } catch {
      return;
    }
    openSearchOverlay(overlay, {
      search: (query) => store.search(query),
      onHit: (hit) => {
        overlay.hide();
        const space: BookSpace = hit.kind === 'scene' ? 'structure' : hit.kind === 'sheet' ? 'bound' : 'spark';
        void books.openBook(hit.bookId, 'book', space);
      },
    });
  };

  return {
    onNew: () =>
      openNewBookOverlay(overlay, {
        onCreate: (title) =>
          void withStore(async () => {
            const store = await workspace.ensureStore();
            const book = await store.createBook(title);
            await books.openBook(book.id, 'book', 'material');
          }),
      }),
    onContinue: () =>
      void withStore(async () => {
        const store = await workspace.ensureStore();
        const id = store.index.lastBookId;
        if (id) await books.openBook(id, 'typewriter');
      }),
    onOpen: (bookId) =>
      void withStore(async () => {
        const store = await workspace.ensureStore();
        const book = await store.loadBookMeta(bookId);
        if (book?.status === 'shelved') await store.setShelved(bookId, false);
        await books.openBook(bookId, 'book', 'material');
      }),
    onMaterial: (bookId) => void books.openBook(bookId, 'book', 'material'),
    onRead: (bookId) => void books.openBook(bookId, 'book', 'bound'),
    onRename: (bookId) =>
      void withStore(async () => {
        const store = await workspace.ensureStore();
        const book = await store.loadBookMeta(bookId);
        if (!book) return;
        openRenameOverlay(overlay, renameInitialValue(book), {
          onSave: (title) =>
            void withStore(async () => {
              const renamed = await store.renameBookFolder(book, title);
              const open = state.openBook;
              if (open && open.book.id === renamed.id) {
                open.book.title = renamed.title;
                open.book.folderName = renamed.folderName;
                open.entry.folderName = renamed.folderName;
              }
              overlay.hide();
              await navigation.showLibrary();
            }),
        });
      }),
    onShelve: (bookId) =>
      void withStore(async () => {
        const store = await workspace.ensureStore();
        await store.setShelved(bookId, true);
        await navigation.showLibrary();
      }),
    onRestore: (bookId) =>
      void withStore(async () => {
        const store = await workspace.ensureStore();
        await store.setShelved(bookId, false);
        await navigation.showLibrary();
      }),
    onSettings: () => deps.openDeskSettings(),
    onAbout: () => deps.openAbout(),
    onSearch: () => void openSearch(),
    onImportText: () =>
      openImportOverlay(
        overlay,
        navigation.libraryListing().map((listing) => ({ id: listing.entry.id, label: importChoiceLabel(listing.book) })),
        {
          onChoose: (bookId) => {
            overlay.hide();
            void withStore(() => importText(bookId));
          },
        },
      ),
  };
}
