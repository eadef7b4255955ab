// What the library home's actions do.
import { importChoiceLabel, renameInitialValue } from '../../books/model';
import { openImportOverlay, openNewBookOverlay, openRenameOverlay, type LibraryHomeCallbacks } from '../../books/library-home';
import { openTextFile, type BookListing } from '../../storage';
import type { Controller } from './controller-api';


/** The title a book made for an imported file takes: its name without the extension. */
export function importedBookTitle(fileName: string): string {
  return fileName.replace(/\.(txt|md)$/i, '').trim() || 'Import';
}

export function createLibraryCallbacks(ctl: Controller, mainListing: () => readonly BookListing[]): LibraryHomeCallbacks {
  const withStore = async (run: () => Promise<void>): Promise<void> => {
    try {
      await run();
    } catch (failure) {
      ctl.reportFailure(failure);
    }
  };

  const importText = async (bookId: string | null): Promise<void> => {
    const store = await ctl.ensureStore();
    const picked = await openTextFile();
    if (!picked) return;
    const id = bookId ?? (await store.createBook(importedBookTitle(picked.name))).id;
    await ctl.openBook(id, 'book', 'manuscript');
    const open = ctl.state.openBook;
    if (!open || open.book.id !== id) return;
    const ids = await store.importPlainText(open.book.folderName, picked.name, picked.contents, null);
    const reloaded = await store.loadBook(id);
    if (reloaded) {
      ctl.adoptBook(reloaded);
      await ctl.ensureStackLookup();
    }
    await ctl.renderBook();
    ctl.status(`Imported sheets: ${ids.length}. Saved.`);
  };

  return {
    onNew: () =>
      openNewBookOverlay(ctl.overlay, {
        onCreate: (title) =>
          void withStore(async () => {
            const store = await ctl.ensureStore();
            const book = await store.createBook(title);
            await ctl.openBook(book.id, 'book', 'material');
          }),
      }),
    onContinue: () =>
      void withStore(async () => {
        const store = await ctl.ensureStore();
        const id = store.index.lastBookId;
        if (id) await ctl.openBook(id, 'typewriter');
      }),
    onOpen: (bookId) =>
      void withStore(async () => {
        const store = await ctl.ensureStore();
        const book = await store.loadBookMeta(bookId);
        if (book?.status === 'shelved') await store.setShelved(bookId, false);
        await ctl.openBook(bookId, 'book', 'material');
      }),
    onMaterial: (bookId) => void ctl.openBook(bookId, 'book', 'material'),
    onRead: (bookId) => void ctl.openBook(bookId, 'book', 'bound'),
    onRename: (bookId) =>
      void withStore(async () => {
        const store = await ctl.ensureStore();
        const book = await store.loadBookMeta(bookId);
        if (!book) return;
        openRenameOverlay(ctl.overlay, renameInitialValue(book), {
          onSave: (title) =>
            void withStore(async () => {
              const renamed = await store.renameBookFolder(book, title);
              const open = ctl.state.openBook;
              if (open && open.book.id === renamed.id) {
                open.book.title = renamed.title;
                open.book.folderName = renamed.folderName;
                open.entry.folderName = renamed.folderName;
              }
              ctl.overlay.hide();
              await ctl.showLibrary();
            }),
        });
      }),
    onShelve: (bookId) =>
      void withStore(async () => {
        const store = await ctl.ensureStore();
        await store.setShelved(bookId, true);
        await ctl.showLibrary();
      }),
    onRestore: (bookId) =>
      void withStore(async () => {
        const store = await ctl.ensureStore();
        await store.setShelved(bookId, false);
        await ctl.showLibrary();
      }),
    onSettings: () => ctl.openDeskSettings(),
    onAbout: () => ctl.openAbout(),
    onSearch: () => void ctl.openSearch(),
    onImportText: () =>
      openImportOverlay(
        ctl.overlay,
        mainListing().map((listing) => ({ id: listing.entry.id, label: importChoiceLabel(listing.book) })),
        {
          onChoose: (bookId) => {
            ctl.overlay.hide();
            void withStore(() => importText(bookId));
          },
        },
      ),
  };
}
