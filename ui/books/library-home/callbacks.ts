// What the library home and the setup screen report; the controller decides what follows.

export interface LibraryHomeCallbacks {
  onNew(): void;
  onContinue(): void;
  onOpen(bookId: string): void;
  onMaterial(bookId: string): void;
  onRead(bookId: string): void;
  onRename(bookId: string): void;
  onShelve(bookId: string): void;
  onRestore(bookId: string): void;
  onSettings(): void;
  onAbout(): void;
  onSearch(): void;
  onImportText(): void;
}

export interface SetupCallbacks {
  onPick(): void;
  onContinue(): void;
}
