// Which part a new chapter goes into and which chapter "Sheet", "From unsorted", "From
// the desk" and "From a file" fill, from the focus the writer left on the outline.
import { chaptersOf, partsOf, topLevelNodes, visibleNodes, type StructureNode } from '../../model';
import type { StructureFocus } from '../shared';

export const SELECT_PART_MESSAGE = 'Select a part to add the chapter to.';
export const SELECT_CHAPTER_MESSAGE = 'Select a chapter to add to.';

/** A book with more than one part or more than one chapter: adding a sheet needs a chosen chapter. */
export function isSelectableBook(nodes: readonly StructureNode[]): boolean {
  const visible = visibleNodes(nodes);
  return visible.filter((node) => node.kind === 'part').length > 1 || visible.filter((node) => node.kind === 'scene').length > 1;
}

/** The part a new chapter goes into (null: outside parts), or the refusal message. */
export function chapterParent(nodes: readonly StructureNode[], focus: StructureFocus): { partId: string | null } | { refused: string } {
  const parts = partsOf(nodes);
  const focused = focus.partId !== null && parts.some((part) => part.id === focus.partId) ? focus.partId : null;
  if (parts.length > 1 && focused === null) return { refused: SELECT_PART_MESSAGE };
  return { partId: focused ?? parts[0]?.id ?? null };
}

/** The chapter the sheet actions fill, or null when the writer has to choose one first. */
export function targetChapter(nodes: readonly StructureNode[], focus: StructureFocus): string | null {
  const visible = visibleNodes(nodes);
  if (focus.chapterId !== null && visible.some((node) => node.id === focus.chapterId && node.kind === 'scene')) return focus.chapterId;
  if (focus.partId !== null && visible.some((node) => node.id === focus.partId && node.kind === 'part')) {
    return chaptersOf(nodes, focus.partId)[0]?.id ?? null;
  }
  if (isSelectableBook(nodes)) return null;
  const first = topLevelNodes(nodes)[0];
  if (!first) return null;
  return first.kind === 'part' ? (chaptersOf(nodes, first.id)[0]?.id ?? null) : first.id;
}
