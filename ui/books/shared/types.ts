import type { CutEntry, CutOrigin, Desk, OpenBook, StructureNode } from '../../model';
import type { LibraryStore } from '../../storage';
import type { BoundSaveMenu } from '../bound';
import type { ExportFormat, ManuscriptPaper } from '../cards';

/** The seven spaces of an open book, as the rail lists them. */
export type BookSpace = 'material' | 'journal' | 'spark' | 'manuscript' | 'structure' | 'bound' | 'cut';

/** The leaves of the space `manuscript`; Unsorted is the only one. */
export type ManuscriptLeaf = 'unsorted';

/** The structure row the writer selected last. */
export interface StructureFocus {
  partId: string | null;
  chapterId: string | null;
}

/**
 * Everything the book screen and its space views report. One set, implemented by the
 * controller; the views raise the callbacks and never save or navigate themselves.
 */
export interface BookViewCallbacks {
  onBack(): void;
  onSpace(space: BookSpace): void;
  onManuscriptLeaf(leaf: ManuscriptLeaf): void;
  onType(): void;
  onTitleChange(text: string): void;
  onDeskSettings(): void;
  getSheetStackId(sheetId: string): string | null;
  onGlueSheets(draggedIds: string[], targetIds: string[]): void;
  onUnstackSheets(stackId: string, sheetIds: string[]): void;
  onCutSheets(sheetIds: string[], origin: CutOrigin): void;
  onExportSheets(sheetIds: string[], format: ExportFormat): void;
  /** "Earlier versions…" of a card's sheets, or of a bound page's. */
  onEarlierVersions(sheetIds: string[]): void;
  /** The desk view changed the desk (a move, a text, a tag, a colour, a thread, a new item): the book holds this desk from now on. */
  onDeskPersist(desk: Desk): void;
  onDeskOpenPaper(itemId: string): void;
  /** Saves a new blank sheet for the desk's "Sheet"; resolves its id, or null when it could not be made. */
  onDeskNewSheet(): Promise<string | null>;
  onCutDeskItem(itemId: string): void;
  onExportNote(itemId: string, format: ExportFormat): void;
  onAddPart(): void;
  onAddChapter(partId: string | null): void;
  onAddBlankSheet(chapterId: string): void;
  onImportTextFile(chapterId: string | null): void;
  onAssignUnsortedSheets(sheetIds: string[], chapterId: string): void;
  onMoveSheetInStructure(sheetIds: string[], chapterId: string, beforeId: string | null): void;
  onOpenStructureSheet(sheetId: string, chapterId: string): void;
  onStructFocusChange(focus: StructureFocus): void;
  /** A row of the outline was opened or closed: these rows show open from now on. */
  onStructExpandedChange(expanded: ReadonlySet<string>): void;
  onStructureTitleChange(nodeId: string, title: string): void;
  onStructureChange(nodes: StructureNode[]): void;
  onUnsortedAddSheet(): void;
  onUnsortedOpenSheet(sheetId: string): void;
  onRestoreCuts(cutEntryIds: string[]): void;
  onBoundSave(format: ExportFormat, manuscript?: ManuscriptPaper): void;
  onJournalAdd(): void;
  onJournalUpdate(entryId: string, text: string): void;
  onJournalDelete(entryId: string): void;
  onWorkingChange(text: string, at: number): void;
  onPubChange(title: string, date: number | null): void;
  onPromiseChange(text: string): void;
  onAuthorChange(author: string, contact: string): void;
}

/** What the controller hands the book screen on every render. */
export interface BookScreenProps {
  book: OpenBook;
  space: BookSpace;
  leaf: ManuscriptLeaf;
  cutCount: number;
  /** The open book's removed items, newest first. */
  cutList: CutEntry[];
  /** For reading sheets and records only; every change goes through the callbacks. */
  store: LibraryStore;
  callbacks: BookViewCallbacks;
  /** The bound view's "Save" and its menu, from the program's save menus. */
  boundSaveMenu: BoundSaveMenu;
  focus: StructureFocus;
  expanded: ReadonlySet<string>;
  /** A structure node whose title field takes the focus after this render; consumed by it. */
  titleFocus: string | null;
}
