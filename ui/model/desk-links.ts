import { newId } from './ids';
import { facingSides } from './desk-placement';
import { DESK_SIDES, type Desk, type DeskItem, type DeskLink, type DeskSide } from './records';

/** A link as read from a file, whose ports may be missing or unknown. */
export type StoredDeskLink = Omit<DeskLink, 'fromSide' | 'toSide'> & { fromSide?: unknown; toSide?: unknown };

function asSide(value: unknown): DeskSide | null {
  return DESK_SIDES.includes(value as DeskSide) ? (value as DeskSide) : null;
}

/** Gives a loaded link valid ports, facing each other when both items are on the desk. */
export function normalizeLink(link: StoredDeskLink, items: readonly DeskItem[]): DeskLink {
  const fromSide = asSide(link.fromSide);
  const toSide = asSide(link.toSide);
  if (fromSide && toSide) return link as DeskLink;
  const from = items.find((item) => item.id === link.fromId);
  const to = items.find((item) => item.id === link.toId);
  const facing = from && to ? facingSides(from, to) : { fromSide: 'e' as const, toSide: 'w' as const };
  return { ...link, fromSide: fromSide ?? facing.fromSide, toSide: toSide ?? facing.toSide };
}

export function addLink(desk: Desk, fromId: string, toId: string, fromSide: DeskSide, toSide: DeskSide): Desk {
  if (fromId === toId) return desk;
  const exists = desk.links.some(
    (link) => link.fromId === fromId && link.toId === toId && link.fromSide === fromSide && link.toSide === toSide,
  );
  if (exists) return desk;
  return { items: desk.items, links: [...desk.links, { id: newId(), fromId, toId, fromSide, toSide }] };
}

export function removeLink(desk: Desk, linkId: string): Desk {
  if (!desk.links.some((link) => link.id === linkId)) return desk;
  return { items: desk.items, links: desk.links.filter((link) => link.id !== linkId) };
}
