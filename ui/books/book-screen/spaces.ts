import type { BookSpace, ManuscriptLeaf } from '../shared';

export interface SpaceInfo {
  space: BookSpace;
  /** The leaf a rail item stands for, when its space has leaves. */
  leaf?: ManuscriptLeaf;
  label: string;
  hint: string;
}

/** The rail's upper group. */
export const UPPER_SPACES: readonly SpaceInfo[] = [
  { space: 'material', label: 'Desk', hint: 'Notes and sheets' },
  { space: 'journal', label: 'Journal', hint: 'Process and state' },
  { space: 'spark', label: 'Title page', hint: 'Title and promise' },
];

export const MANUSCRIPT_HEADING = 'Manuscript';

/** The items under the heading "Manuscript". */
export const MANUSCRIPT_SPACES: readonly SpaceInfo[] = [
  { space: 'manuscript', leaf: 'unsorted', label: 'Unsorted', hint: 'Sheets before structure' },
  { space: 'structure', label: 'Structure', hint: 'Parts, chapters, and sheets' },
  { space: 'bound', label: 'Bound', hint: 'Book from structure' },
  { space: 'cut', label: 'Cut', hint: 'Hidden, not deleted' },
];

export const ALL_SPACES: readonly SpaceInfo[] = [...UPPER_SPACES, ...MANUSCRIPT_SPACES];

export function spaceInfo(space: BookSpace): SpaceInfo {
  return ALL_SPACES.find((info) => info.space === space) ?? UPPER_SPACES[0]!;
}

/** The title the crumbs and a space's heading use: the rail label, or the group's name for the space with leaves. */
export function spaceTitle(space: BookSpace): string {
  return space === 'manuscript' ? MANUSCRIPT_HEADING : spaceInfo(space).label;
}

/** The rail label; Cut carries the number of removed items when there are any. */
export function railLabel(info: SpaceInfo, cutCount: number): string {
  return info.space === 'cut' && cutCount > 0 ? `${info.label} (${cutCount})` : info.label;
}

export function isActiveItem(info: SpaceInfo, space: BookSpace, leaf: ManuscriptLeaf): boolean {
  if (info.space !== space) return false;
  return info.leaf === undefined || info.leaf === leaf;
}
