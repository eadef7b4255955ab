// A part's or chapter's title, edited in place on its bar. The field remembers the last
// title it committed: an emptied field falls back to it (or to "Part" / "Chapter"), and
// Escape puts it back, so a title can never become empty.
import { onCommittedChange } from '../elements';

export type TitledKind = 'part' | 'scene';

const FALLBACK: Record<TitledKind, string> = { part: 'Part', scene: 'Chapter' };
const LABEL: Record<TitledKind, string> = { part: 'Part title', scene: 'Chapter title' };

/** What the field commits: its trimmed text, else the last committed title, else the kind's word. */
export function committedTitle(kind: TitledKind, typed: string, lastCommitted: string): string {
  return typed.trim() || lastCommitted.trim() || FALLBACK[kind];
}

export function titleField(nodeId: string, kind: TitledKind, title: string, onCommit: (nodeId: string, title: string) => void): HTMLInputElement {
  const field = document.createElement('input');
  field.type = 'text';
  field.className = 'structure-bar__title';
  field.value = title;
  field.autocomplete = 'off';
  field.spellcheck = false;
  field.setAttribute('aria-label', LABEL[kind]);
  field.dataset.nodeId = nodeId;
  field.dataset.focusKey = `structure-title-${nodeId}`;
  onCommittedChange(field, (value) => onCommit(nodeId, value), {
    enterLeaves: true,
    escapeReverts: true,
    settle: (typed, last) => committedTitle(kind, typed, last),
  });
  // a press in the field selects text; it must never start a drag of the row
  field.addEventListener('pointerdown', (event) => event.stopPropagation());
  field.addEventListener('mousedown', (event) => event.stopPropagation());
  return field;
}

/** Every part and chapter title in the host that holds text: what a render would otherwise drop. */
export function pendingTitles(host: ParentNode): { nodeId: string; title: string }[] {
  const pending: { nodeId: string; title: string }[] = [];
  for (const field of host.querySelectorAll<HTMLInputElement>('input.structure-bar__title')) {
    const title = field.value.trim();
    if (title !== '' && field.dataset.nodeId) pending.push({ nodeId: field.dataset.nodeId, title });
  }
  return pending;
}
